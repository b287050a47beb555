#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/async/event_loop.h"
#include "base/async/task.h"
#include "base/utils/file_queue.h"
#include "core/bookmarks/bookmark_collection.h"
#include "core/config/private_profile.h"
#include "core/notifications/save_tracker.h"

namespace quill {

// The bookmarks of every profile ("bookmarks.json" beside the settings), read once at start and
// saved shortly after each change through the file queue. Listeners hear each change, so that a
// tile's star and the completion follow it.
class BookmarkStore {
 public:
  BookmarkStore(EventLoop& loop, FileQueue& files, SaveTracker& saves, Milliseconds saveDelay);
  BookmarkStore(const BookmarkStore&) = delete;
  BookmarkStore& operator=(const BookmarkStore&) = delete;

  static std::string path();

  // Bookmarks made before the file was read are kept beside the file's.
  Task<void> load();
  const BookmarkCollection& bookmarks() const { return bookmarks_; }
  bool isBookmarked(ProfileId profile, const std::string& url) const {
    return bookmarks_.find(profile, url) != nullptr;
  }
  // Adds or edits the profile's bookmark of the address; false when the collection is full or
  // the address cannot be kept.
  bool put(Bookmark bookmark);
  bool remove(ProfileId profile, const std::string& url);
  // Adds many at once (an import), with one save and one notification; answers how many were
  // kept. Those of an address already bookmarked in their profile are left out.
  std::size_t addAll(std::vector<Bookmark> bookmarks);
  void forgetProfile(ProfileId profile);
  // Keeps a workspace as a folder of its own; answers its id, nothing when it cannot be kept.
  std::optional<std::int64_t> putWorkspace(WorkspaceBookmark workspace);
  bool removeWorkspace(std::int64_t id);
  // A private profile's bookmarks live in memory only: the file never holds them. Saves the file
  // again, since a profile may have just become private.
  void setIsPrivate(IsPrivateProfile isPrivate);

  using Listener = std::function<void()>;
  void addListener(Listener listener) { listeners_.push_back(std::move(listener)); }

  // Writes a pending or failed save now (when quitting).
  Task<void> flush();
  // Drops a pending save; nothing is written afterwards.
  void dispose();

 private:
  void changed();
  bool holdsPrivate() const;
  Task<void> writeNow();

  EventLoop& loop_;
  FileQueue& files_;
  SaveTracker& saves_;
  Milliseconds saveDelay_;
  BookmarkCollection bookmarks_;
  std::vector<Listener> listeners_;
  IsPrivateProfile isPrivate_;
  std::unique_ptr<Timer> saveTimer_;
  bool loaded_ = false;
  bool disposed_ = false;
};

}  // namespace quill
