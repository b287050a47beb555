/*
 * Sets what assistive technology is told about a widget through GTK's accessible properties,
 * states and relations, and derives a spoken name from a tooltip. The variadic GTK calls take
 * pairs of key and value and need the closing -1 to know where the list ends.
 */
#include "ui/controls/reader_names.h"

#include <cctype>
#include <string_view>

namespace quill {

namespace {

// "(Ctrl+T)", "(F12)", "(Esc or Ctrl+Alt+R)"; not "(current colour)".
bool namesKeys(std::string_view bracketed) {
  // A plus sign anywhere is enough, so "Ctrl+T" passes. Otherwise the text must start with F and a
  // digit, or with "Esc"; "Find" fails because its second character is no digit.
  if (bracketed.find('+') != std::string_view::npos) return true;
  if (bracketed.size() >= 2 && bracketed[0] == 'F' &&
      std::isdigit(static_cast<unsigned char>(bracketed[1])))
    return true;
  return bracketed.rfind("Esc", 0) == 0;
}

}  // namespace

std::string actionNameOf(const std::string& tooltip) {
  std::string name = tooltip.substr(0, tooltip.find('\n'));
  // The last bracket counts, so earlier ones stay in the name. In "New tile (Ctrl+T)" it opens at
  // 8 of 17 characters, and the 17 - 8 - 3 = 6 characters from 10 on are "Ctrl+T". The closing
  // bracket guarantees at least open + 3 characters, so the length cannot wrap below zero.
  const auto open = name.rfind(" (");
  if (open != std::string::npos && !name.empty() && name.back() == ')' &&
      namesKeys(std::string_view(name).substr(open + 2, name.size() - open - 3)))
    name.erase(open);
  return name;
}

void setReaderName(Gtk::Widget& widget, const std::string& name) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 name.c_str(), -1);
}

void setReaderDescription(Gtk::Widget& widget, const std::string& description) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                 description.c_str(), -1);
}

void setReaderRole(Gtk::Widget& widget, GtkAccessibleRole role) {
  g_object_set(widget.gobj(), "accessible-role", role, nullptr);
}

void makeReaderDialog(Gtk::Widget& widget, const std::string& title) {
  setReaderRole(widget, GTK_ACCESSIBLE_ROLE_DIALOG);
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 title.c_str(), GTK_ACCESSIBLE_PROPERTY_MODAL, TRUE, -1);
}

void labelForReaders(Gtk::Widget& control, Gtk::Widget& label) {
  // This relation takes a list of widgets: nullptr ends that list, -1 ends the relations.
  gtk_accessible_update_relation(GTK_ACCESSIBLE(control.gobj()),
                                 GTK_ACCESSIBLE_RELATION_LABELLED_BY, label.gobj(), nullptr, -1);
}

void hideFromReaders(Gtk::Widget& widget) {
  gtk_accessible_update_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
}

void setReaderSelected(Gtk::Widget& widget, bool selected) {
  gtk_accessible_update_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_SELECTED,
                              selected ? TRUE : FALSE, -1);
}

}  // namespace quill
