#pragma once

#include <glib/gi18n.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "core/browser/default_browser.h"

namespace quill {

// The settings' _("Make Quill the default browser") button, or the fact that it already is.
class DefaultBrowserRow : public Gtk::Box {
 public:
  explicit DefaultBrowserRow(DefaultBrowser& browser);

  Gtk::Button& button() { return button_; }
  Gtk::Label& stateLabel() { return state_; }

 private:
  void refresh();
  void makeDefault();

  DefaultBrowser& browser_;
  Gtk::Label state_;
  Gtk::Button button_{_("Make Quill the default browser")};
  std::string failure_;
};

}  // namespace quill
