#pragma once

#include <glib/gi18n.h>
#include <webkit/webkit.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <memory>

namespace quill {

// The question a page with unsaved changes raises before it is left, in the browser's own
// words: a page's text could pose as the browser ("Stay: your account is being verified").
// A modal window over the page's window; Escape or closing it means Stay. One at a time: only
// the active tile raises it, and a second page asking meanwhile stays.
class LeavePageQuestion {
 public:
  static constexpr const char* kTitle = N_("Leave this page?");
  static constexpr const char* kText = N_("Changes you made may not be saved.");
  static constexpr const char* kLeave = N_("Leave");
  static constexpr const char* kStay = N_("Stay");

  LeavePageQuestion() = default;
  // Answers an open question with Stay.
  ~LeavePageQuestion();
  LeavePageQuestion(const LeavePageQuestion&) = delete;
  LeavePageQuestion& operator=(const LeavePageQuestion&) = delete;

  // Takes the leave-page dialog of the view's page.
  void ask(WebKitWebView* view, WebKitScriptDialog* dialog);
  // The view goes: its open question is answered with Stay.
  void viewGone(WebKitWebView* view);
  void answer(bool leave);

  // For tests: the open question's window (none when no question is open).
  Gtk::Window* window() { return window_.get(); }

 private:
  void build(WebKitWebView* view);

  std::unique_ptr<Gtk::Window> window_;
  // A closed window, deleted on a later turn: its own button's handler may have closed it.
  std::unique_ptr<Gtk::Window> closing_;
  sigc::connection closingIdle_;
  WebKitWebView* view_ = nullptr;
  WebKitScriptDialog* dialog_ = nullptr;
};

}  // namespace quill
