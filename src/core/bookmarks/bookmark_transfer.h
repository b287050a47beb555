#pragma once

#include <optional>
#include <string>

#include "base/async/task.h"
#include "base/channel/profile_id.h"
#include "base/utils/file_queue.h"
#include "core/bookmarks/bookmark_store.h"
#include "core/page/page_file_dialogs.h"

namespace quill {

// Bringing bookmarks from another browser and taking them to one: the desktop's file chooser,
// then the bookmark file read or written on the file worker. Each answers what to tell the user,
// nothing when they cancelled the chooser; a file that cannot be read or written is also shown
// over the window.
class BookmarkTransfer {
 public:
  BookmarkTransfer(FileQueue& files, BookmarkStore& store, PageFileDialogs& dialogs,
                   std::string exportFolder);
  BookmarkTransfer(const BookmarkTransfer&) = delete;
  BookmarkTransfer& operator=(const BookmarkTransfer&) = delete;

  // The file's bookmarks join the profile's; addresses it has already are left as they are.
  Task<std::optional<std::string>> importInto(ProfileId profile);
  // The profile's bookmarks, in the file every browser imports.
  Task<std::optional<std::string>> exportFrom(ProfileId profile);

  static constexpr const char* kSuggestedName = "bookmarks.html";
  // The user's documents folder, else the home folder.
  static std::string defaultExportFolder();

 private:
  FileQueue& files_;
  BookmarkStore& store_;
  PageFileDialogs& dialogs_;
  std::string exportFolder_;
};

}  // namespace quill
