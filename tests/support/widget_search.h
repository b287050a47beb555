#pragma once

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>

#include <functional>
#include <string>

namespace quill::testing {

// The first widget of the tree under `root` (root included, depth first) that matches.
inline Gtk::Widget* findWidget(Gtk::Widget& root,
                               const std::function<bool(Gtk::Widget&)>& matches) {
  if (matches(root)) return &root;
  for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
    if (Gtk::Widget* found = findWidget(*child, matches)) return found;
  }
  return nullptr;
}

// The label under `root` that reads exactly `text`.
inline Gtk::Label* findLabel(Gtk::Widget& root, const std::string& text) {
  return static_cast<Gtk::Label*>(findWidget(root, [&](Gtk::Widget& widget) {
    auto* label = dynamic_cast<Gtk::Label*>(&widget);
    return label && std::string(label->get_text()) == text;
  }));
}

// The button under `root` that is on screen (mapped) and whose label reads exactly `text`.
inline Gtk::Button* findShownButton(Gtk::Widget& root, const std::string& text) {
  return static_cast<Gtk::Button*>(findWidget(root, [&](Gtk::Widget& widget) {
    auto* button = dynamic_cast<Gtk::Button*>(&widget);
    return button && button->get_mapped() && findLabel(*button, text);
  }));
}

}  // namespace quill::testing
