/*
 * Keeps the bookmarks in memory and mirrors them to one JSON file. An edit goes to the collection
 * first and, once it has taken effect there, reaches changed(), which tells the listeners and
 * restarts the save timer; when the timer fires, the save tracker runs writeNow(). Until load()
 * has taken over the file's content, edits live in memory only, and load() then merges them into
 * what it read. After dispose() edits are refused and writeNow() begins no write.
 */
#include "core/bookmarks/bookmark_store.h"

#include <algorithm>
#include <system_error>

#include "core/config/settings_loader.h"
#include "core/config/unreadable_file.h"

namespace quill {

BookmarkStore::BookmarkStore(EventLoop& loop, FileQueue& files, SaveTracker& saves,
                             Milliseconds saveDelay)
    : loop_(loop), files_(files), saves_(saves), saveDelay_(saveDelay) {}

std::string BookmarkStore::path() {
  return settingsDirectory() + "/bookmarks.json";
}

Task<void> BookmarkStore::load() {
  const std::string file = path();
  std::optional<std::string> text;
  // The failure is carried out of the handler as text, because co_await is not allowed inside a
  // catch block and moving the file aside has to be awaited.
  std::string problem;
  try {
    text = co_await files_.read(file);
  } catch (const std::system_error& error) {
    problem = error.what();
  }
  BookmarkCollection read;
  if (problem.empty()) read = BookmarkCollection::parse(text, &problem);
  // A file that cannot be read is moved aside before anything is saved over it.
  if (!problem.empty()) co_await keepUnreadableFile(files_, "[Bookmarks]", file, problem);
  if (disposed_) co_return;
  // Copied first, as the assignment below replaces the whole collection, including what was added
  // during the awaits above.
  const std::vector<Bookmark> madeMeanwhile = bookmarks_.all();
  const std::vector<WorkspaceBookmark> keptMeanwhile = bookmarks_.workspaces();
  bookmarks_ = std::move(read);
  loaded_ = true;
  for (Bookmark bookmark : madeMeanwhile) {
    // The id was given without knowing the file's ids and could belong to one of its entries, so
    // the collection gives a new one.
    bookmark.id = 0;
    bookmarks_.put(std::move(bookmark));
  }
  for (const Listener& listener : std::vector<Listener>(listeners_)) listener();
  for (WorkspaceBookmark workspace : keptMeanwhile) {
    workspace.id = 0;
    bookmarks_.putWorkspace(std::move(workspace));
  }
  // A file written while a profile was not yet private still holds its bookmarks.
  if (!madeMeanwhile.empty() || !keptMeanwhile.empty() || holdsPrivate()) changed();
}

bool BookmarkStore::put(Bookmark bookmark) {
  if (disposed_ || !bookmarks_.put(std::move(bookmark))) return false;
  changed();
  return true;
}

bool BookmarkStore::remove(ProfileId profile, const std::string& url) {
  if (disposed_ || !bookmarks_.remove(profile, url)) return false;
  changed();
  return true;
}

std::size_t BookmarkStore::addAll(std::vector<Bookmark> bookmarks) {
  if (disposed_) return 0;
  std::size_t kept = 0;
  for (Bookmark& bookmark : bookmarks) {
    // put() would edit an existing bookmark, so known addresses are skipped here. This also
    // catches repeats within the batch: of five entries, one already bookmarked and two sharing a
    // new address, three are kept.
    if (bookmarks_.find(bookmark.profile, bookmark.url)) continue;
    bookmark.id = 0;
    if (bookmarks_.put(std::move(bookmark))) ++kept;
  }
  if (kept > 0) changed();
  return kept;
}

std::optional<std::int64_t> BookmarkStore::putWorkspace(WorkspaceBookmark workspace) {
  if (disposed_) return std::nullopt;
  const std::optional<std::int64_t> id = bookmarks_.putWorkspace(std::move(workspace));
  if (id) changed();
  return id;
}

bool BookmarkStore::removeWorkspace(std::int64_t id) {
  if (disposed_ || !bookmarks_.removeWorkspace(id)) return false;
  changed();
  return true;
}

void BookmarkStore::forgetProfile(ProfileId profile) {
  if (!disposed_ && bookmarks_.forgetProfile(profile) > 0) changed();
}

void BookmarkStore::setIsPrivate(IsPrivateProfile isPrivate) {
  isPrivate_ = std::move(isPrivate);
  if (holdsPrivate()) changed();
}

bool BookmarkStore::holdsPrivate() const {
  if (!isPrivate_) return false;
  const auto isPrivate = [this](ProfileId profile) { return isPrivate_(profile.number()); };
  const auto& all = bookmarks_.all();
  const auto& workspaces = bookmarks_.workspaces();
  return std::any_of(all.begin(), all.end(),
                     [&](const Bookmark& bookmark) { return isPrivate(bookmark.profile); }) ||
         std::any_of(workspaces.begin(), workspaces.end(), [&](const WorkspaceBookmark& kept) {
           return std::any_of(
               kept.tiles.begin(), kept.tiles.end(),
               [&](const WorkspaceBookmarkTile& tile) { return isPrivate(tile.profile); });
         });
}

Task<void> BookmarkStore::flush() {
  // Nothing to do when no change waits and the last save did not fail. Otherwise the timer is
  // dropped first, so that it does not write the same state a second time.
  if (!saveTimer_ && !saves_.isFailing(path())) co_return;
  saveTimer_.reset();
  Task<void> saving = saves_.run(SavedData::bookmarks, path(), [this] { return writeNow(); });
  co_await saving;
}

void BookmarkStore::dispose() {
  disposed_ = true;
  saveTimer_.reset();
}

void BookmarkStore::changed() {
  // Loops over a copy, so that a listener may add another without invalidating the iteration.
  for (const Listener& listener : std::vector<Listener>(listeners_)) listener();
  // Before the file has been read, a save would replace it with the few bookmarks made since.
  if (!loaded_ || disposed_) return;
  // Replacing the timer restarts the wait: with a delay of 1000 ms, changes at 0 and 600 ms lead
  // to one save at 1600 ms.
  saveTimer_ = loop_.startTimer(saveDelay_, [this] {
    saveTimer_.reset();
    saves_.start(SavedData::bookmarks, path(), [this] { return writeNow(); });
  });
}

Task<void> BookmarkStore::writeNow() {
  if (disposed_) co_return;
  const IsPrivateProfile isPrivate = isPrivate_;
  co_await files_.write(path(), bookmarks_.format([isPrivate](ProfileId profile) {
    return isPrivate && isPrivate(profile.number());
  }));
}

}  // namespace quill
