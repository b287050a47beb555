/*
 * Runs the import and export dialogues with the user from the file chooser to the closing notice.
 * An import passes the parsed file to the store's addAll() and builds its notice from three
 * counts: kept, found but not kept, and skipped by the parser. An export takes one profile's
 * bookmarks from the store and writes them to the chosen path. In both, a failure is logged, shown
 * over the window and answered with a notice, while a cancelled chooser answers nothing.
 */
#include "core/bookmarks/bookmark_transfer.h"

#include <glib.h>
#include <glib/gi18n.h>

#include <exception>

#include "base/utils/debug_log.h"
#include "core/bookmarks/bookmark_file_format.h"

namespace quill {
namespace {

// Lets gettext pick the singular or plural form for the count, then fills it in. Both forms, and
// their translations, must take exactly one int. The formatted text is allocated by GLib, so it is
// copied and then released with g_free().
std::string counted(const char* one, const char* many, std::size_t count) {
  gchar* text = g_strdup_printf(g_dngettext(GETTEXT_PACKAGE, one, many, static_cast<gulong>(count)),
                                static_cast<int>(count));
  std::string result = text;
  g_free(text);
  return result;
}

}  // namespace

BookmarkTransfer::BookmarkTransfer(FileQueue& files, BookmarkStore& store, PageFileDialogs& dialogs,
                                   std::string exportFolder)
    : files_(files), store_(store), dialogs_(dialogs), exportFolder_(std::move(exportFolder)) {}

std::string BookmarkTransfer::defaultExportFolder() {
  // GLib answers null when no documents folder is set up. The string stays GLib's, so it is copied
  // into the result and not freed.
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  return documents ? documents : g_get_home_dir();
}

Task<std::optional<std::string>> BookmarkTransfer::importInto(ProfileId profile) {
  const std::optional<std::string> path = co_await dialogs_.chooseFileToOpen();
  if (!path) co_return std::nullopt;
  ImportedBookmarks imported;
  std::string problem;
  try {
    imported = co_await BookmarkFileFormat::importFile(files_, *path, profile);
  } catch (const std::exception& error) {
    problem = error.what();
  }
  if (!problem.empty()) {
    debugLog("[Bookmarks] Importing " + *path + " failed: " + problem);
    dialogs_.showFailure(_("The bookmarks could not be imported"), problem);
    co_return std::string(_("No bookmarks were imported."));
  }
  // Counted before the vector is moved away. With 10 found, 7 kept and 2 skipped, the notice says
  // 7 were imported, 3 were there already or did not fit, and 2 could not be kept.
  const std::size_t found = imported.bookmarks.size();
  const std::size_t kept = store_.addAll(std::move(imported.bookmarks));
  debugLog("[Bookmarks] Imported " + std::to_string(kept) + " of " + std::to_string(found) +
           " bookmarks, " + std::to_string(imported.skipped) + " left out");
  std::string notice = counted("Imported %d bookmark.", "Imported %d bookmarks.", kept);
  if (found > kept)
    notice += " " + counted("%d was there already or did not fit.",
                            "%d were there already or did not fit.", found - kept);
  if (imported.skipped > 0)
    notice += " " + counted("%d could not be kept (not a web address).",
                            "%d could not be kept (not web addresses).", imported.skipped);
  co_return notice;
}

Task<std::optional<std::string>> BookmarkTransfer::exportFrom(ProfileId profile) {
  const std::optional<std::string> path =
      co_await dialogs_.chooseSaveFile(exportFolder_, kSuggestedName);
  if (!path) co_return std::nullopt;
  // Read only after the chooser has closed, so bookmarks made while it was open are exported too.
  std::vector<Bookmark> bookmarks = store_.bookmarks().ofProfile(profile);
  const std::size_t count = bookmarks.size();
  std::string problem;
  try {
    co_await BookmarkFileFormat::exportFile(files_, *path, std::move(bookmarks));
  } catch (const std::exception& error) {
    problem = error.what();
  }
  if (!problem.empty()) {
    debugLog("[Bookmarks] Exporting to " + *path + " failed: " + problem);
    dialogs_.showFailure(_("The bookmarks could not be exported"), problem);
    co_return std::string(_("No bookmarks were exported."));
  }
  co_return counted("Exported %d bookmark.", "Exported %d bookmarks.", count);
}

}  // namespace quill
