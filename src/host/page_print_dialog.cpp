/*
 * Shows GTK's print dialog for one web view and hands the user's choices to a WebKit print
 * operation. Opening it takes a reference to the view and connects the dialog's "response" and
 * "destroy" signals. An OK answer starts the print before the dialog is closed; another answer
 * only closes it. The dialog ends either from here, through close(), or from GTK's side, through
 * forget(). Both drop the view and the dialog pointer, while the chosen settings and page setup
 * stay for the next time.
 */
#include "host/page_print_dialog.h"

#include <glib/gi18n.h>
#include <string>
#include <utility>

#include "base/async/guarded_callback.h"
#include "base/utils/debug_log.h"

namespace quill {
namespace {

// What the engine lays out itself; the dialog offers these whatever the printer can do.
constexpr GtkPrintCapabilities kEngineCapabilities = static_cast<GtkPrintCapabilities>(
    GTK_PRINT_CAPABILITY_NUMBER_UP | GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT |
    GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_REVERSE | GTK_PRINT_CAPABILITY_COPIES |
    GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_SCALE);

// Only logs the failure: WebKit emits "finished" after "failed" too, and the operation's reference
// is dropped there. Dropping it here as well would release it twice.
void printFailed(WebKitPrintOperation*, GError* error, gpointer) {
  debugLog(std::string("Printing the page failed: ") +
           (error ? error->message : "no reason given"));
}

// The reference given up when the print started.
void printFinished(WebKitPrintOperation* operation, gpointer) {
  // Adopts the reference that print() released, so leaving this scope drops it.
  const GObjectPtr<WebKitPrintOperation> finished(operation);
}

}  // namespace

PagePrintDialog::~PagePrintDialog() {
  close();
}

bool PagePrintDialog::open(WebKitWebView* view) {
  if (dialog_ || refused_ || !view) return false;
  GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view));
  GtkWindow* parent = root && GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr;
  // The dialog stays up after this call returns, so it holds the view by a reference of its own
  // until close() or forget().
  view_.reset(WEBKIT_WEB_VIEW(g_object_ref(view)));
  dialog_ = GTK_WINDOW(gtk_print_unix_dialog_new(_("Print"), parent));
  auto* dialog = GTK_PRINT_UNIX_DIALOG(dialog_);
  gtk_print_unix_dialog_set_manual_capabilities(dialog, kEngineCapabilities);
  gtk_print_unix_dialog_set_embed_page_setup(dialog, TRUE);
  // GTK fails on a dialog that starts without settings.
  if (!settings_) settings_.reset(gtk_print_settings_new());
  gtk_print_unix_dialog_set_settings(dialog, settings_.get());
  if (pageSetup_) gtk_print_unix_dialog_set_page_setup(dialog, pageSetup_.get());
  gtk_window_set_modal(dialog_, FALSE);
  gtk_window_set_destroy_with_parent(dialog_, TRUE);
  connectGuarded<"Answering the print dialog", &PagePrintDialog::responded>(dialog_, "response",
                                                                            this);
  connectGuarded<"Letting the print dialog go", &PagePrintDialog::destroyed>(dialog_, "destroy",
                                                                             this);
  answers_.emplace(loop_, dialog_, parent);
  gtk_window_present(dialog_);
  return true;
}

void PagePrintDialog::cancelFor(WebKitWebView* view) {
  if (view_.get() == view) close();
}

void PagePrintDialog::refuseAll() {
  refused_ = true;
  close();
}

void PagePrintDialog::responded(GtkDialog*, int response, gpointer self) {
  auto* dialog = static_cast<PagePrintDialog*>(self);
  // Printing comes first: print() reads dialog_ and view_, which close() clears.
  if (response == GTK_RESPONSE_OK) dialog->print();
  dialog->close();
}

void PagePrintDialog::destroyed(GtkWidget*, gpointer self) {
  static_cast<PagePrintDialog*>(self)->forget();
}

void PagePrintDialog::print() {
  auto* dialog = GTK_PRINT_UNIX_DIALOG(dialog_);
  settings_.reset(gtk_print_unix_dialog_get_settings(dialog));
  GtkPageSetup* pageSetup = gtk_print_unix_dialog_get_page_setup(dialog);
  // GTK hands over the settings as a new object but only lends the page setup, so this one needs a
  // reference of its own.
  pageSetup_.reset(pageSetup ? GTK_PAGE_SETUP(g_object_ref(pageSetup)) : nullptr);
  GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(view_.get()));
  webkit_print_operation_set_print_settings(operation.get(), settings_.get());
  if (pageSetup_) webkit_print_operation_set_page_setup(operation.get(), pageSetup_.get());
  connectGuarded<"Noting a failed print", &printFailed>(operation.get(), "failed", nullptr);
  connectGuarded<"Ending a print", &printFinished>(operation.get(), "finished", nullptr);
  webkit_print_operation_print(operation.get());
  // Held until the engine has sent the pages: "finished" lets it go.
  operation.release();
}

void PagePrintDialog::close() {
  if (!dialog_) return;
  answers_.reset();
  // The pointer is cleared and the handlers are disconnected before the window is destroyed.
  // Otherwise its "destroy" signal would lead into forget() in the middle of this.
  GtkWindow* dialog = std::exchange(dialog_, nullptr);
  g_signal_handlers_disconnect_by_data(dialog, this);
  gtk_window_destroy(dialog);
  view_.reset();
}

// The counterpart of close() for a dialog that GTK is already destroying: it clears the same state
// but must not destroy the window again.
void PagePrintDialog::forget() {
  answers_.reset();
  g_signal_handlers_disconnect_by_data(std::exchange(dialog_, nullptr), this);
  view_.reset();
}

}  // namespace quill
