/*
 * Holds the bookmarks and kept workspaces in memory and turns them into JSON text and back.
 * parse() sends what it reads through put() and putWorkspace(), so a file meets the same limits as
 * a bookmark added later, and format() writes the result together with the members parse() did not
 * recognise. The vector bookmarks_ gives the order, while index_ and ids_ mirror it for lookups
 * and have to change along with it. Additions and removals also adjust formattedBytes_, the
 * running size estimate that both put functions check against the file limit.
 */
#include "core/bookmarks/bookmark_collection.h"

#include <algorithm>
#include <array>
#include <limits>

#include "base/utils/json.h"
#include "base/utils/text.h"
#include "core/config/settings_loader.h"
#include "core/config/unreadable_file.h"

namespace quill {
namespace {

// Braces, keys, indentation, an id, a profile and a time of usual length, as formatJson() lays
// a bookmark out; each tag and folder adds its own text and a line.
constexpr std::size_t kBookmarkFieldBytes = 200;
constexpr std::size_t kListItemBytes = 12;

// Estimates high instead of formatting the bookmark. With two tags and no folder it gives 200,
// plus the url and title, plus both tag texts, plus 2 * 12 = 24. The same bookmark has to give the
// same number when added and when removed, or formattedBytes_ would drift.
std::size_t formattedBytesOf(const Bookmark& bookmark) {
  std::size_t bytes = kBookmarkFieldBytes + formattedStringBytes(bookmark.url) +
                      formattedStringBytes(bookmark.title);
  for (const auto* list : {&bookmark.tags, &bookmark.folder}) {
    for (const std::string& text : *list) bytes += formattedStringBytes(text) + kListItemBytes;
  }
  return bytes;
}

// These have to match the keys that format() writes. A key left out here would also be kept as an
// unread member, and format() would then put the file's old value over the current one.
constexpr const char* kBookmarkMembers[] = {"id",   "profileId", "url",  "title",
                                            "tags", "folder",    "added"};

// The members of an object without those named, as read.
template <typename Names>
Json membersBesides(const Json& object, const Names& known) {
  using std::begin, std::end;
  Json rest = Json::object();
  for (const auto& [key, value] : object.items()) {
    if (std::find(begin(known), end(known), key) == end(known)) rest[key] = value;
  }
  return rest;
}

// As formatJson() writes them inside the file, nested deeper and so indented further.
std::size_t formattedBytesOfMembers(const Json& members) {
  // No members means nothing is merged into the output, so not even the braces are counted.
  if (members.empty()) return 0;
  const std::string text = formatJson(members);
  // Eight bytes for each line break cover the deeper indentation: text with three line breaks
  // counts 24 bytes more than its own length.
  return text.size() + 8 * static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Trimming comes first so that leading blanks do not use up the limit: ten spaces before a
// 100-byte tag still leave the whole tag.
std::string cutText(std::string_view text, std::size_t maxBytes) {
  return truncatedUtf8(trimWhitespace(text), maxBytes);
}

// A missing member or one that is not an array gives an empty list. Items that are not strings are
// passed over and the others kept.
std::vector<std::string> textList(const Json& object, const char* key) {
  std::vector<std::string> texts;
  auto list = object.find(key);
  if (list == object.end() || !list->is_array()) return texts;
  for (const Json& text : *list) {
    if (text.is_string()) texts.push_back(text.get<std::string>());
  }
  return texts;
}

}  // namespace

std::optional<Bookmark> BookmarkCollection::bounded(Bookmark bookmark) {
  bookmark.url = std::string(trimWhitespace(bookmark.url));
  // An address is refused rather than cut, since a shortened one would lead somewhere else.
  if (bookmark.url.empty() || bookmark.url.size() > BookmarkLimits::kMaxUrlBytes)
    return std::nullopt;
  bookmark.title = cutText(bookmark.title, BookmarkLimits::kMaxTitleBytes);
  std::vector<std::string> tags;
  for (const std::string& tag : bookmark.tags) {
    std::string kept = cutText(tag, BookmarkLimits::kMaxTagBytes);
    // Compared after cutting, so two long tags that differ only beyond the limit become one. Blank
    // and repeated tags are skipped before the count is checked and take up no room in it.
    if (kept.empty() || std::find(tags.begin(), tags.end(), kept) != tags.end()) continue;
    if (tags.size() == BookmarkLimits::kMaxTags) break;
    tags.push_back(std::move(kept));
  }
  bookmark.tags = std::move(tags);
  std::vector<std::string> folder;
  for (const std::string& name : bookmark.folder) {
    std::string kept = cutText(name, BookmarkLimits::kMaxFolderNameBytes);
    // Unlike tags, equal names are kept, because a folder may contain another of the same name.
    if (kept.empty()) continue;
    // Deeper folders are kept in the deepest one allowed, not dropped.
    if (folder.size() == BookmarkLimits::kMaxFolderDepth) break;
    folder.push_back(std::move(kept));
  }
  bookmark.folder = std::move(folder);
  return bookmark;
}

std::vector<Bookmark> BookmarkCollection::ofProfile(ProfileId profile) const {
  std::vector<Bookmark> mine;
  for (const Bookmark& bookmark : bookmarks_) {
    if (bookmark.profile == profile) mine.push_back(bookmark);
  }
  return mine;
}

const Bookmark* BookmarkCollection::findInAnyProfile(ProfileId preferred,
                                                     const std::string& url) const {
  if (const Bookmark* own = find(preferred, url)) return own;
  for (const Bookmark& bookmark : bookmarks_) {
    if (bookmark.url == url) return &bookmark;
  }
  return nullptr;
}

std::vector<Bookmark> BookmarkCollection::ofEveryProfileOnce() const {
  std::vector<Bookmark> once;
  // The views point into bookmarks_, which does not change during the loop, so the addresses need
  // no copies.
  std::unordered_set<std::string_view> seen;
  for (const Bookmark& bookmark : bookmarks_) {
    if (seen.insert(bookmark.url).second) once.push_back(bookmark);
  }
  return once;
}

// Trims as bounded() does, so an address passed with blanks around it finds the stored one. The
// separator keeps two different pairs of profile and address from joining into the same key.
std::string BookmarkCollection::keyOf(ProfileId profile, std::string_view url) {
  return profile.text() + '\n' + std::string(trimWhitespace(url));
}

// Needed after any erasure, because the later bookmarks move down and their places in index_ are
// then wrong. nextId_ is left alone, so a removed bookmark's id is not normally handed out again.
void BookmarkCollection::reindex() {
  index_.clear();
  ids_.clear();
  for (std::size_t i = 0; i < bookmarks_.size(); ++i) {
    index_[keyOf(bookmarks_[i].profile, bookmarks_[i].url)] = i;
    ids_.insert(bookmarks_[i].id);
  }
}

// The pointer leads into bookmarks_ and holds only until a bookmark is next added or removed.
const Bookmark* BookmarkCollection::find(ProfileId profile, const std::string& url) const {
  auto it = index_.find(keyOf(profile, url));
  return it == index_.end() ? nullptr : &bookmarks_[it->second];
}

std::optional<std::int64_t> BookmarkCollection::putWorkspace(WorkspaceBookmark workspace) {
  std::optional<WorkspaceBookmark> kept = WorkspaceBookmark::bounded(std::move(workspace));
  if (!kept || workspaces_.size() >= WorkspaceBookmark::kMaxKept) return std::nullopt;
  const std::size_t bytes = kept->formattedBytes();
  if (formattedBytes_ + bytes > BookmarkLimits::kMaxFileBytes) return std::nullopt;
  std::int64_t largest = 0;
  bool taken = false;
  for (const WorkspaceBookmark& each : workspaces_) {
    largest = std::max(largest, each.id);
    taken |= each.id == kept->id;
  }
  // An id from the file is kept if it is positive and unused. With 3 and 8 in use, 5 stays 5,
  // while 3 or 0 becomes 9.
  if (kept->id <= 0 || taken) {
    // Adding one to the largest number would overflow, so the workspace is refused.
    if (largest == std::numeric_limits<std::int64_t>::max()) return std::nullopt;
    kept->id = largest + 1;
  }
  formattedBytes_ += bytes;
  workspaces_.push_back(std::move(*kept));
  return workspaces_.back().id;
}

bool BookmarkCollection::removeWorkspace(std::int64_t id) {
  const auto it = std::find_if(workspaces_.begin(), workspaces_.end(),
                               [id](const WorkspaceBookmark& each) { return each.id == id; });
  if (it == workspaces_.end()) return false;
  // Subtracted before the erase, which invalidates the iterator.
  formattedBytes_ -= it->formattedBytes();
  workspaces_.erase(it);
  return true;
}

std::size_t BookmarkCollection::formattedBytesWithUnread(const Bookmark& bookmark) const {
  auto unread = unreadMembers_.find(bookmark.id);
  return formattedBytesOf(bookmark) +
         (unread == unreadMembers_.end() ? 0 : formattedBytesOfMembers(unread->second));
}

// Bounds the bookmark first, so that the key and the sizes come from the text that will be stored.
// Every refusal happens before the collection is changed. `unread` is used only for a new
// bookmark; a replacement keeps the members already filed under the existing id.
bool BookmarkCollection::put(Bookmark bookmark, Json unread) {
  std::optional<Bookmark> kept = bounded(std::move(bookmark));
  if (!kept) return false;
  std::string key = keyOf(kept->profile, kept->url);
  if (auto at = index_.find(key); at != index_.end()) {
    // An edit keeps what the file's entry held beside what this version reads.
    Bookmark* existing = &bookmarks_[at->second];
    const std::size_t previous = formattedBytesWithUnread(*existing);
    // Swaps only the bookmark's own share. If the old entry counted 500, 80 of it unread members,
    // and the new text counts 450, the result is 500 - 420 + 450 = 530.
    const std::size_t bytes = previous - formattedBytesOf(*existing) + formattedBytesOf(*kept);
    if (formattedBytes_ - previous + bytes > BookmarkLimits::kMaxFileBytes) return false;
    kept->id = existing->id;
    // Zero means that no time was given, so the first one stays.
    if (kept->added == 0) kept->added = existing->added;
    formattedBytes_ = formattedBytes_ - previous + bytes;
    *existing = std::move(*kept);
    return true;
  }
  const std::size_t bytes = formattedBytesOf(*kept) + formattedBytesOfMembers(unread);
  if (bookmarks_.size() >= BookmarkLimits::kMaxBookmarks ||
      formattedBytes_ + bytes > BookmarkLimits::kMaxFileBytes)
    return false;
  // Has to come before the unread members are stored, since they are filed by id.
  if (kept->id <= 0 || ids_.count(kept->id)) kept->id = freeId();
  // Keeps nextId_ above the ids seen: storing id 7 while it is 1 moves it to 8. The largest number
  // is left out because adding one would overflow.
  if (kept->id < std::numeric_limits<std::int64_t>::max())
    nextId_ = std::max(nextId_, kept->id + 1);
  formattedBytes_ += bytes;
  ids_.insert(kept->id);
  if (!unread.empty()) unreadMembers_[kept->id] = std::move(unread);
  // The size before push_back is the place the bookmark is about to take.
  index_.emplace(std::move(key), bookmarks_.size());
  bookmarks_.push_back(std::move(*kept));
  return true;
}

std::int64_t BookmarkCollection::freeId() const {
  if (!ids_.count(nextId_)) return nextId_;
  // A file's ids reached the largest number: the collection is bounded, so a free one is near.
  std::int64_t id = 1;
  while (ids_.count(id)) ++id;
  return id;
}

bool BookmarkCollection::remove(ProfileId profile, const std::string& url) {
  auto at = index_.find(keyOf(profile, url));
  if (at == index_.end()) return false;
  auto it = bookmarks_.begin() + static_cast<std::ptrdiff_t>(at->second);
  // The unread members are looked up by id, so the size has to be taken before they are erased.
  formattedBytes_ -= formattedBytesWithUnread(*it);
  unreadMembers_.erase(it->id);
  bookmarks_.erase(it);
  reindex();
  return true;
}

std::size_t BookmarkCollection::forgetProfile(ProfileId profile) {
  // The predicate runs once for each bookmark, so it can also do the bookkeeping while the entry
  // is still intact.
  const std::size_t removed = std::erase_if(bookmarks_, [&](const Bookmark& bookmark) {
    if (bookmark.profile != profile) return false;
    formattedBytes_ -= formattedBytesWithUnread(bookmark);
    unreadMembers_.erase(bookmark.id);
    return true;
  });
  if (removed > 0) reindex();
  return removed;
}

std::string BookmarkCollection::format(const std::function<bool(ProfileId)>& leftOut) const {
  Json list = Json::array();
  for (const Bookmark& bookmark : bookmarks_) {
    // An empty `leftOut` leaves nobody out; calling it would throw, hence the test first.
    if (leftOut && leftOut(bookmark.profile)) continue;
    Json object{{"id", bookmark.id},      {"profileId", bookmark.profile.number()},
                {"url", bookmark.url},    {"title", bookmark.title},
                {"tags", bookmark.tags},  {"folder", bookmark.folder},
                {"added", bookmark.added}};
    // parse() has stripped the known names from these members, so the update adds to the object
    // without replacing current values.
    if (auto unread = unreadMembers_.find(bookmark.id); unread != unreadMembers_.end())
      object.update(unread->second);
    list.push_back(std::move(object));
  }
  Json file = unreadFileMembers_;
  // Fills the null that parse() left in place of the list.
  file["bookmarks"] = std::move(list);
  // Only once there are any: a file without kept workspaces reads as before.
  Json workspaces = Json::array();
  for (const WorkspaceBookmark& workspace : workspaces_) {
    if (std::optional<Json> object = workspace.toJson(leftOut)) workspaces.push_back(*object);
  }
  if (!workspaces.empty()) file["workspaces"] = std::move(workspaces);
  return formatJson(file);
}

// Results of put() and putWorkspace() are ignored on purpose: an entry that is unusable or does
// not fit is dropped and the next is still tried. `problem` is written only when the text does not
// yield a JSON object.
BookmarkCollection BookmarkCollection::parse(const std::optional<std::string>& text,
                                             std::string* problem) {
  BookmarkCollection collection;
  const JsonFileContent content = parseJsonObjectText(text);
  if (content.status != JsonFileContent::Status::object) {
    if (problem) *problem = jsonObjectProblem(content);
    return collection;
  }
  auto list = content.object.find("bookmarks");
  const Json none = Json::array();
  const Json& bookmarks = list != content.object.end() && list->is_array() ? *list : none;
  // Written back in their place, with "bookmarks" where it was; kept workspaces go last.
  collection.unreadFileMembers_ = content.object;
  collection.unreadFileMembers_["bookmarks"] = nullptr;
  collection.unreadFileMembers_.erase("workspaces");
  // Counted before any entry is added, so the bookmarks have to fit beside what is written back
  // unread.
  collection.formattedBytes_ += formattedBytesOfMembers(
      membersBesides(content.object, std::array{"bookmarks", "workspaces"}));
  for (const Json& element : bookmarks) {
    if (!element.is_object()) continue;
    auto profile = element.find("profileId");
    Bookmark bookmark{numberMemberOr(element, "id"),
                      profile != element.end() && profile->is_number()
                          ? ProfileId(saturatedInteger(*profile))
                          : ProfileId(),
                      textMemberOr(element, "url"),
                      textMemberOr(element, "title"),
                      textList(element, "tags"),
                      textList(element, "folder"),
                      numberMemberOr(element, "added")};
    // A second bookmark of the same address and profile would replace the first's.
    if (!collection.find(bookmark.profile, bookmark.url))
      collection.put(std::move(bookmark), membersBesides(element, kBookmarkMembers));
  }
  auto workspaces = content.object.find("workspaces");
  if (workspaces == content.object.end() || !workspaces->is_array()) return collection;
  // Read after the bookmarks, which therefore have first claim on the bytes the file may hold.
  for (const Json& element : *workspaces) {
    if (element.is_object()) collection.putWorkspace(WorkspaceBookmark::fromJson(element));
  }
  return collection;
}

}  // namespace quill
