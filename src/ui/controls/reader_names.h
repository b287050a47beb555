#pragma once

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <string>

namespace quill {

// What a screen reader says for the app's controls. GTK names a button without a text of its
// own after its image ("GtkImage") or its class; these give each its name by what it does.

// The action a tooltip names, without the keys in brackets or the lines after the first:
// "New tile (Ctrl+T)" is "New tile".
std::string actionNameOf(const std::string& tooltip);

void setReaderName(Gtk::Widget& widget, const std::string& name);
void setReaderDescription(Gtk::Widget& widget, const std::string& description);
// The role a reader announces; only before the widget is first shown.
void setReaderRole(Gtk::Widget& widget, GtkAccessibleRole role);
// A dialog drawn inside the window: read as a modal dialog with its title.
void makeReaderDialog(Gtk::Widget& widget, const std::string& title);
// The control is read with the text of the visible label beside it.
void labelForReaders(Gtk::Widget& control, Gtk::Widget& label);
// Decoration a reader should not read at all.
void hideFromReaders(Gtk::Widget& widget);
void setReaderSelected(Gtk::Widget& widget, bool selected);

}  // namespace quill
