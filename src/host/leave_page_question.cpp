/*
 * Shows a page's leave dialog as a modal window and gives WebKit the user's choice. ask() keeps
 * the dialog and builds the window; the buttons, closing, Escape, the view's going and the
 * destructor all lead to answer(), which lets go of both. A set dialog_ marks a question as open.
 */
#include "host/leave_page_question.h"

#include <glib/gi18n.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>

#include "host/window_dismissal.h"

namespace quill {

LeavePageQuestion::~LeavePageQuestion() {
  answer(false);
  // With a window open, answer() has just queued an idle call that uses this object, so the call
  // must be cancelled here.
  closingIdle_.disconnect();
}

void LeavePageQuestion::ask(WebKitWebView* view, WebKitScriptDialog* dialog) {
  if (dialog_) {
    webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
    webkit_script_dialog_close(dialog);
    return;
  }
  view_ = view;
  // The reference lets the dialog outlast WebKit's signal, so the page waits until answer() closes
  // it and gives the reference back.
  dialog_ = webkit_script_dialog_ref(dialog);
  build(view);
}

void LeavePageQuestion::build(WebKitWebView* view) {
  window_ = std::make_unique<Gtk::Window>();
  window_->set_title(_(kTitle));
  window_->set_modal(true);
  window_->set_resizable(false);
  window_->add_css_class("quill");
  if (auto* parent = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(view))))
    gtk_window_set_transient_for(window_->gobj(), parent);

  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
  box->set_margin(16);
  auto* title = Gtk::make_managed<Gtk::Label>(_(kTitle));
  title->add_css_class("title-3");
  title->set_xalign(0);
  auto* text = Gtk::make_managed<Gtk::Label>(_(kText));
  text->set_xalign(0);
  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  buttons->set_halign(Gtk::Align::END);
  auto* stay = Gtk::make_managed<Gtk::Button>(_(kStay));
  auto* leave = Gtk::make_managed<Gtk::Button>(_(kLeave));
  leave->add_css_class("destructive-action");
  buttons->append(*stay);
  buttons->append(*leave);
  for (Gtk::Widget* child : std::initializer_list<Gtk::Widget*>{title, text, buttons})
    box->append(*child);
  window_->set_child(*box);
  // Enter stays too: a page cannot have the user leave by a key typed on.
  window_->set_default_widget(*stay);
  stay->signal_clicked().connect([this] { answer(false); });
  leave->signal_clicked().connect([this] { answer(true); });
  dismissOnCloseOrEscape(*window_, [this] { answer(false); });
  window_->present();
  stay->grab_focus();
}

void LeavePageQuestion::viewGone(WebKitWebView* view) {
  if (view_ == view) answer(false);
}

void LeavePageQuestion::answer(bool leave) {
  // Taken out first, so that a second answer to the same question finds null and tells WebKit
  // nothing.
  WebKitScriptDialog* dialog = std::exchange(dialog_, nullptr);
  view_ = nullptr;
  if (window_) {
    window_->hide();
    closing_ = std::move(window_);
    // One idle call is enough: a window still in closing_ from an earlier question was deleted by
    // the move above.
    closingIdle_.disconnect();
    closingIdle_ = Glib::signal_idle().connect([this] {
      closing_.reset();
      return false;
    });
  }
  if (!dialog) return;
  webkit_script_dialog_confirm_set_confirmed(dialog, leave);
  webkit_script_dialog_close(dialog);
  webkit_script_dialog_unref(dialog);
}

}  // namespace quill
