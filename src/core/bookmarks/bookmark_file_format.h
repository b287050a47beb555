#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/async/task.h"
#include "base/channel/profile_id.h"
#include "base/utils/file_queue.h"
#include "core/bookmarks/bookmark_collection.h"

namespace quill {

struct ImportedBookmarks {
  std::vector<Bookmark> bookmarks;  // in the file's order, each of `profile`
  // Entries left out: addresses a bookmark may not open (scripts, data), empty or too long, and
  // those beyond the collection's limit.
  std::size_t skipped = 0;
};

// The bookmark file every browser imports and exports ("<!DOCTYPE NETSCAPE-Bookmark-file-1>"):
// folders as <H3> headings over <DL> lists, bookmarks as <A HREF ADD_DATE TAGS>. Read loosely, as
// the browsers that write it differ (letter case, unclosed <DT> and <p>, entities, UTF-8 with or
// without a byte-order mark, UTF-16, or a single-byte Western encoding).
class BookmarkFileFormat {
 public:
  static ImportedBookmarks parse(std::string_view text, ProfileId profile);
  static std::string format(const std::vector<Bookmark>& bookmarks);

  // Reads and parses the file on the file worker. Throws std::system_error when it cannot be
  // read, std::runtime_error when it is not a bookmark file.
  static Task<ImportedBookmarks> importFile(FileQueue& files, std::string path, ProfileId profile);
  // Writes the bookmarks (of one profile) on the file worker.
  static Task<void> exportFile(FileQueue& files, std::string path, std::vector<Bookmark> bookmarks);
};

}  // namespace quill
