/*
 * Shows how secure the page's connection is as an icon with an optional label, and lists the
 * details in a popover. show() copies the mark into mark_ and rebuilds icon, style class and fact
 * labels from it, unless the facts are the same. setCompact only switches the label, using the
 * mark kept from the last show().
 */
#include "ui/tiles/connection_mark_button.h"

#include <glib/gi18n.h>

namespace quill {
namespace {

const char* iconOf(ConnectionSecurity security) {
  switch (security) {
    case ConnectionSecurity::secure:
      return "channel-secure-symbolic";
    case ConnectionSecurity::certificateProblem:
      return "dialog-warning-symbolic";
    case ConnectionSecurity::notSecure:
    case ConnectionSecurity::local:
      break;
  }
  return "channel-insecure-symbolic";
}

// Makes one line for the popover. The label is managed, so the box it is appended to owns it and
// removing it from there frees it.
Gtk::Label& factLabel(const std::string& text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_wrap(true);
  // Breaks inside a word when needed, so a long host name without spaces still wraps.
  label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  label->set_max_width_chars(48);
  label->set_selectable(true);
  return *label;
}

}  // namespace

ConnectionMarkButton::ConnectionMarkButton() {
  add_css_class("quill-connection-mark");
  set_has_frame(false);
  set_focus_on_click(false);
  set_valign(Gtk::Align::CENTER);
  set_tooltip_text(_("Connection"));
  face_.append(icon_);
  face_.append(label_);
  set_child(face_);
  facts_.set_margin(8);
  popover_.set_child(facts_);
  set_popover(popover_);
  set_visible(false);
}

void ConnectionMarkButton::show(const ConnectionMark& mark) {
  // Done before the comparison below, so the button can appear or hide even when the facts stay
  // the same.
  set_visible(mark.shown());
  if (mark.security == mark_.security && mark.host == mark_.host && mark.verdict == mark_.verdict &&
      mark.certificateLines == mark_.certificateLines)
    return;
  // Reached only when a fact differs: rebuilding replaces the selectable labels and would drop any
  // text the user has selected in them.
  mark_ = mark;
  icon_.set_from_icon_name(iconOf(mark.security));
  label_.set_text(mark.label);
  label_.set_visible(!compact_ && !mark.label.empty());
  // All three classes go first, so a page that turns from secure to not secure does not keep the
  // old style.
  for (const char* name : {"quill-secure", "quill-not-secure", "quill-certificate-problem"})
    remove_css_class(name);
  add_css_class(mark.security == ConnectionSecurity::secure      ? "quill-secure"
                : mark.security == ConnectionSecurity::notSecure ? "quill-not-secure"
                                                                 : "quill-certificate-problem");
  while (Gtk::Widget* child = facts_.get_first_child()) facts_.remove(*child);
  auto& host = factLabel(mark.host);
  host.add_css_class("heading");
  facts_.append(host);
  facts_.append(factLabel(mark.verdict));
  for (const std::string& line : mark.certificateLines) facts_.append(factLabel(line));
}

void ConnectionMarkButton::setCompact(bool compact) {
  if (compact == compact_) return;
  compact_ = compact;
  label_.set_visible(!compact_ && !mark_.label.empty());
}

// Reads the labels back from the popover in order and ends each with a newline: host "example.org"
// and verdict "Secure" give "example.org\nSecure\n". Before any facts are shown the text is empty.
std::string ConnectionMarkButton::factsText() const {
  std::string text;
  for (const Gtk::Widget* child = facts_.get_first_child(); child;
       child = child->get_next_sibling()) {
    if (const auto* label = dynamic_cast<const Gtk::Label*>(child))
      text += std::string(label->get_text()) + "\n";
  }
  return text;
}

}  // namespace quill
