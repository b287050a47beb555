#pragma once

#include <gtk/gtkunixprint.h>
#include <webkit/webkit.h>

#include <optional>

#include "base/async/event_loop.h"
#include "base/utils/gobject_ptr.h"
#include "host/window_answer_gate.h"

namespace quill {

// The print dialog for one page at a time, over the page's window. It runs on the program's
// own loop and holds no input grab, so the main window can still be closed and the program
// quit while it is open; the engine's own dialog runs a loop of its own until it closes, and
// nothing quits meanwhile. The user's choices (printer, file, pages) are offered again the
// next time. Its buttons wait for a deliberate press (see WindowAnswerGate), timed on `loop`.
class PagePrintDialog {
 public:
  explicit PagePrintDialog(const EventLoop& loop) : loop_(loop) {}
  ~PagePrintDialog();
  PagePrintDialog(const PagePrintDialog&) = delete;
  PagePrintDialog& operator=(const PagePrintDialog&) = delete;

  // False when a dialog is open already (for this page or another), or after refuseAll().
  bool open(WebKitWebView* view);
  bool isOpen() const { return dialog_ != nullptr; }
  // The dialog for the view goes as if cancelled: its page goes.
  void cancelFor(WebKitWebView* view);
  // The program is quitting: the open dialog goes as if cancelled, and none opens again.
  void refuseAll();

 private:
  static void responded(GtkDialog* dialog, int response, gpointer self);
  // Its window went first and took the dialog with it.
  static void destroyed(GtkWidget* dialog, gpointer self);
  void print();
  void close();
  void forget();

  const EventLoop& loop_;
  // GTK's list of windows owns it; "destroy" clears this however it goes.
  GtkWindow* dialog_ = nullptr;
  std::optional<WindowAnswerGate> answers_;
  bool refused_ = false;
  GObjectPtr<WebKitWebView> view_;
  GObjectPtr<GtkPrintSettings> settings_;
  GObjectPtr<GtkPageSetup> pageSetup_;
};

}  // namespace quill
