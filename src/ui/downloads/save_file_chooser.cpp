/*
 * Opens GTK's native save dialog and hands the chosen path, or nothing, to the callback given with
 * the request. The dialog_ pointer doubles as the mark of an open request: choose sets it, and
 * finish clears it before the callback runs.
 */
#include "ui/downloads/save_file_chooser.h"

#include "base/async/guarded_callback.h"
#include "base/utils/debug_log.h"

namespace quill {

SaveFileChooser::SaveFileChooser(Gtk::Window& parent) : parent_(parent) {}

SaveFileChooser::~SaveFileChooser() {
  if (dialog_) {
    // Disconnected first, so that destroying the dialog cannot call back into this object.
    g_signal_handlers_disconnect_by_data(dialog_.get(), this);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog_.get()));
  }
}

void SaveFileChooser::choose(const std::string& name, const std::string& directory, Chosen chosen) {
  if (dialog_) {
    debugLog("[Downloads] A save dialog is open already: " + name + " is not saved");
    chosen(std::nullopt);
    return;
  }
  chosen_ = std::move(chosen);
  dialog_.reset(gtk_file_chooser_native_new("Save File", parent_.gobj(),
                                            GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel"));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog_.get());
  GObjectPtr<GFile> folder(g_file_new_for_path(directory.c_str()));
  GError* rawError = nullptr;
  const bool inFolder = gtk_file_chooser_set_current_folder(chooser, folder.get(), &rawError);
  const GErrorPtr error(rawError);
  // A folder that cannot be opened is only logged; the dialog still appears, with the name filled
  // in.
  if (!inFolder) {
    debugLog(std::string("[Downloads] The save dialog could not open the download folder: ") +
             (error ? error->message : "unknown"));
  }
  gtk_file_chooser_set_current_name(chooser, name.c_str());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog_.get()), TRUE);
  connectGuarded<"Taking the save dialog's answer", &SaveFileChooser::responded>(dialog_.get(),
                                                                                 "response", this);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog_.get()));
}

void SaveFileChooser::responded(GtkNativeDialog* dialog, gint response, gpointer self) {
  auto* chooser = static_cast<SaveFileChooser*>(self);
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    GObjectPtr<GFile> file(gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog)));
    // A chosen place may have no local path, and then the result is null; the request is answered
    // as if cancelled.
    gchar* local = file ? g_file_get_path(file.get()) : nullptr;
    if (local) path = local;
    g_free(local);
  }
  chooser->finish(std::move(path));
}

void SaveFileChooser::finish(std::optional<std::string> path) {
  // The callback is moved out and the dialog released before the call, so the callback may itself
  // call choose and find no dialog open.
  Chosen chosen = std::move(chosen_);
  chosen_ = nullptr;
  g_signal_handlers_disconnect_by_data(dialog_.get(), this);
  dialog_.reset();
  if (chosen) chosen(std::move(path));
}

}  // namespace quill
