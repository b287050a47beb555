#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/channel/profile_id.h"
#include "base/utils/files.h"
#include "core/bookmarks/workspace_bookmark.h"
#include "core/config/stored_url_limit.h"

namespace quill {

struct Bookmark {
  std::int64_t id = 0;  // unique in the file; 0 until the collection gives one
  ProfileId profile;
  std::string url;
  std::string title;
  std::vector<std::string> tags;
  // The folders it sits in, outermost first; none: the top level.
  std::vector<std::string> folder;
  std::int64_t added = 0;  // milliseconds since the Unix epoch
  bool operator==(const Bookmark&) const = default;
};

// What one bookmark and the whole collection may hold. Pages choose titles and addresses and an
// imported file may be anything, so every part is cut or refused here, and the file written is
// always one the next start reads back.
struct BookmarkLimits {
  static constexpr std::size_t kMaxBookmarks = 50000;
  static constexpr std::size_t kMaxUrlBytes = kMaxHistoryUrlLength;
  static constexpr std::size_t kMaxTitleBytes = 1024;
  static constexpr std::size_t kMaxTags = 32;
  static constexpr std::size_t kMaxTagBytes = 100;
  static constexpr std::size_t kMaxFolderDepth = 16;
  static constexpr std::size_t kMaxFolderNameBytes = 200;
  static constexpr std::size_t kMaxFileBytes = 32 * 1024 * 1024;
};
static_assert(BookmarkLimits::kMaxFileBytes <= kMaxReadableFileSize / 2);

// Every profile's bookmarks in the order they were made; one bookmark per address and profile.
class BookmarkCollection {
 public:
  // The bookmark with its texts cut to the limits, blank tags dropped and tags kept once; nothing
  // when its address is empty or too long.
  static std::optional<Bookmark> bounded(Bookmark bookmark);

  const std::vector<Bookmark>& all() const { return bookmarks_; }
  std::size_t size() const { return bookmarks_.size(); }
  std::vector<Bookmark> ofProfile(ProfileId profile) const;
  const Bookmark* find(ProfileId profile, const std::string& url) const;
  // The profile's bookmark of the address, else the first other profile's.
  const Bookmark* findInAnyProfile(ProfileId preferred, const std::string& url) const;
  // Every profile's bookmarks, an address bookmarked in several once (its first).
  std::vector<Bookmark> ofEveryProfileOnce() const;
  // Adds the bookmark, or replaces the profile's bookmark of its address (which keeps its id and
  // place). False when it is unusable or the collection is full.
  bool put(Bookmark bookmark);
  bool remove(ProfileId profile, const std::string& url);
  // Removes the profile's bookmarks; answers how many.
  std::size_t forgetProfile(ProfileId profile);
  // The kept workspaces, oldest first.
  const std::vector<WorkspaceBookmark>& workspaces() const { return workspaces_; }
  // Keeps the workspace and answers its id; nothing when it has no usable tile or there is no
  // room for it.
  std::optional<std::int64_t> putWorkspace(WorkspaceBookmark workspace);
  bool removeWorkspace(std::int64_t id);
  // At least what format() writes.
  std::size_t formattedBytes() const { return formattedBytes_; }

  // Without the bookmarks of the profiles `leftOut` names.
  std::string format(const std::function<bool(ProfileId)>& leftOut = {}) const;
  // Unusable entries are skipped; the file's limits hold for what it gives. Nothing is a missing
  // file; an unreadable one gives an empty collection and `problem` learns why.
  static BookmarkCollection parse(const std::optional<std::string>& text,
                                  std::string* problem = nullptr);

 private:
  static std::string keyOf(ProfileId profile, std::string_view url);
  void reindex();
  std::int64_t freeId() const;
  std::vector<Bookmark> bookmarks_;
  std::vector<WorkspaceBookmark> workspaces_;
  // Profile and address to place, and the ids in use: a 10,000-bookmark import stays linear.
  std::unordered_map<std::string, std::size_t> index_;
  std::unordered_set<std::int64_t> ids_;
  std::int64_t nextId_ = 1;
  std::size_t formattedBytes_ = 0;
};

}  // namespace quill
