/*
 * Asks the user for a file through GTK's native chooser and gives the path back as a coroutine's
 * result. The save and open variants differ only in how they set up the chooser; choose() shows
 * it, allows one at a time and waits for the response. An empty optional stands for cancelled, for
 * refused because another is up, and for a choice without a local path. Failures appear in a
 * separate message dialog.
 */
#include "ui/app/desktop_file_dialogs.h"

#include <giomm/file.h>
#include <glib/gi18n.h>

#include "base/async/completion.h"
#include "base/utils/debug_log.h"

namespace quill {

DesktopFileDialogs::~DesktopFileDialogs() {
  // open_ also holds a chooser that was already answered, so choosing_ tells whether one is still
  // on screen.
  if (open_ && choosing_) open_->hide();
}

Task<std::optional<std::string>> DesktopFileDialogs::choose(
    Glib::RefPtr<Gtk::FileChooserNative> chooser) {
  // The caller sees the same result as for a cancelled dialog.
  if (choosing_) co_return std::nullopt;
  choosing_ = true;
  // Kept until the next one: the answer arrives inside the chooser's own signal.
  open_ = chooser;
  Completion<std::optional<std::string>> answered;
  Gtk::FileChooserNative* shown = chooser.get();
  // Captures the plain pointer: a RefPtr held by the chooser's own signal would keep the chooser
  // alive for good.
  chooser->signal_response().connect([this, shown, answered](int response) mutable {
    std::optional<std::string> path;
    if (response == Gtk::ResponseType::ACCEPT) {
      // get_path() is empty for a file without a local path, such as one on a remote location;
      // that counts as no choice below.
      if (const Glib::RefPtr<Gio::File> file = shown->get_file()) path = file->get_path();
    }
    // Cleared before the answer is given, since the resumed caller may ask for another chooser
    // straight away.
    choosing_ = false;
    answered.resolve(path && !path->empty() ? path : std::nullopt);
  });
  chooser->set_modal(true);
  chooser->show();
  co_return co_await answered;
}

Task<std::optional<std::string>> DesktopFileDialogs::chooseSaveFile(std::string folder,
                                                                    std::string suggestedName) {
  return chooseFileToSave(_("Save Page"), std::move(folder), std::move(suggestedName));
}

Task<std::optional<std::string>> DesktopFileDialogs::chooseFileToSave(std::string title,
                                                                      std::string folder,
                                                                      std::string suggestedName) {
  auto chooser = Gtk::FileChooserNative::create(title, parent_, Gtk::FileChooser::Action::SAVE,
                                                "_Save", "_Cancel");
  try {
    // An empty folder leaves the starting place to the toolkit.
    if (!folder.empty()) chooser->set_current_folder(Gio::File::create_for_path(folder));
  } catch (const Glib::Error& error) {
    // The chooser then opens where the toolkit likes; the save itself can still go on.
    debugLog("The save dialog could not open " + folder + ": " + error.what());
  }
  chooser->set_current_name(suggestedName);
  return choose(chooser);
}

Task<std::optional<std::string>> DesktopFileDialogs::chooseFileToOpen() {
  auto chooser = Gtk::FileChooserNative::create(_("Open File"), parent_,
                                                Gtk::FileChooser::Action::OPEN, "_Open", "_Cancel");
  return choose(chooser);
}

void DesktopFileDialogs::showFailure(std::string title, std::string detail) {
  // `false` turns markup off, so a title with < or & shows as written; `true` makes the dialog
  // modal. A new failure replaces the dialog of the last one.
  failure_ = std::make_unique<Gtk::MessageDialog>(parent_, title, false, Gtk::MessageType::ERROR,
                                                  Gtk::ButtonsType::CLOSE, true);
  failure_->set_secondary_text(detail);
  // Only hidden, because destroying the dialog here would do so inside its own signal.
  failure_->signal_response().connect([this](int) { failure_->hide(); });
  failure_->show();
}

}  // namespace quill
