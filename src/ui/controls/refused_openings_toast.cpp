/*
 * Shows the notice's text in a toast that slides down from the top edge, and hides it when the
 * notice has none. The close button only dismisses the notice; sync() does the hiding when the
 * listener runs.
 */
#include "ui/controls/refused_openings_toast.h"

#include <glib/gi18n.h>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include "ui/controls/reader_names.h"

namespace quill {

RefusedOpeningsToast::RefusedOpeningsToast(RefusedOpeningsNotice& notice) : notice_(notice) {
  set_transition_type(Gtk::RevealerTransitionType::SLIDE_DOWN);
  set_transition_duration(200);
  set_halign(Gtk::Align::CENTER);
  set_valign(Gtk::Align::START);
  set_margin_top(24);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
  box->add_css_class("quill-toast");
  label_ = Gtk::make_managed<Gtk::Label>();
  box->append(*label_);
  auto* close = Gtk::make_managed<Gtk::Button>();
  close->set_icon_name("window-close-symbolic");
  // The button has only an icon, so a reader needs the name given here.
  setReaderName(*close, _("Close"));
  close->set_has_frame(false);
  close->set_cursor("pointer");
  close->signal_clicked().connect([this] { notice_.dismiss(); });
  box->append(*close);
  set_child(*box);
  listener_ = notice_.addListener([this] { sync(); });
  // The notice may already hold a text, which the listener alone would not show until the next
  // change.
  sync();
}

RefusedOpeningsToast::~RefusedOpeningsToast() {
  // Without this the notice would keep calling a callback that points to a destroyed toast.
  notice_.removeListener(listener_);
}

void RefusedOpeningsToast::sync() {
  // The text stays while the toast slides out.
  if (const auto& text = notice_.text()) label_->set_text(*text);
  set_reveal_child(notice_.text().has_value());
}

}  // namespace quill
