/*
 * Keeps, edits and removes the bookmark of the page a tile shows, and answers the bookmark
 * shortcut. Edits and removals look the bookmark up again from the tile's current address and
 * profile, so no copy of it is held here. The shortcut leaves one pending edit request and then
 * calls the changed hook; the tile named in the request collects it through takeEditRequest, which
 * clears it.
 */
#include "core/app/tile_bookmarks.h"

#include "base/utils/debug_log.h"
#include "base/utils/text.h"
#include "base/utils/url_utils.h"

namespace quill {
namespace {

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // For "a,,b" start goes 0, 2, 3 and then 5, which ends the loop; the empty middle part is
  // dropped. Without a further separator, find gives npos and min cuts it to the text's size.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(separator, start), text.size());
    const std::string_view part = trimWhitespace(text.substr(start, end - start));
    if (!part.empty()) parts.emplace_back(part);
    start = end + 1;
  }
  return parts;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : std::string(separator)) + part;
  return text;
}

}  // namespace

TileBookmarks::TileBookmarks(EventLoop& loop, BookmarkStore& store, const TileManager& tiles,
                             const TilePageStates& pages, KeyboardHub& keyboard, Hooks hooks)
    : loop_(loop),
      store_(store),
      tiles_(tiles),
      pages_(pages),
      keyboard_(keyboard),
      hooks_(std::move(hooks)) {
  keyHandler_ = keyboard_.addHandler([this](const KeyEvent& event) { return handleKey(event); });
}

TileBookmarks::~TileBookmarks() {
  dispose();
}

void TileBookmarks::dispose() {
  // Clearing the id lets dispose() be called early and again by the destructor, with the handler
  // removed once.
  if (keyHandler_) keyboard_.removeHandler(*keyHandler_);
  keyHandler_.reset();
}

bool TileBookmarks::takeEditRequest(const std::string& tileId) {
  // A question from another tile leaves the request waiting for the tile it names.
  if (editRequest_ != tileId) return false;
  editRequest_.reset();
  return true;
}

bool TileBookmarks::handleKey(const KeyEvent& event) {
  if (event.type != KeyEvent::Type::down || !keyboard_.pressed(KeyCommand::bookmarkPage, event))
    return false;
  if (hooks_.dialogOpen && hooks_.dialogOpen()) return false;
  const std::optional<std::string> active = tiles_.activeTileId();
  // A page that cannot be kept leaves the key unhandled and makes no edit request.
  if (!active || !bookmarkPage(*active)) return false;
  debugLog("[Bookmarks] Action: bookmark the page");
  // Set before the hook runs, so a listener asking at once finds it. A later press on another tile
  // replaces a request not yet collected.
  editRequest_ = *active;
  if (hooks_.changed) hooks_.changed();
  return true;
}

std::optional<Bookmark> TileBookmarks::bookmarkOf(const std::string& tileId) const {
  const TilePtr tile = tiles_.findTile(tileId);
  if (!tile) return std::nullopt;
  const ProfileId profile(tile->profileId);
  // An unset hook means bookmarks are not shared. When they are, the bookmark found may belong to
  // a profile other than the tile's.
  const bool shared = hooks_.sharedAcrossProfiles && hooks_.sharedAcrossProfiles();
  const Bookmark* bookmark = shared ? store_.bookmarks().findInAnyProfile(profile, tile->url)
                                    : store_.bookmarks().find(profile, tile->url);
  return bookmark ? std::optional<Bookmark>(*bookmark) : std::nullopt;
}

std::optional<Bookmark> TileBookmarks::bookmarkPage(const std::string& tileId) {
  const TilePtr tile = tiles_.findTile(tileId);
  if (!tile || tile->url.empty() || tile->url == kBlankUrl || isInternalAddress(tile->url))
    return std::nullopt;
  // Returning the existing bookmark keeps its edited title, tags and folder when the shortcut is
  // pressed again.
  if (std::optional<Bookmark> existing = bookmarkOf(tileId)) return existing;
  std::string title = pages_.pageTitle(tileId);
  if (!store_.put({0,
                   ProfileId(tile->profileId),
                   tile->url,
                   title.empty() ? tile->url : title,
                   {},
                   {},
                   loop_.nowMs()}))
    return std::nullopt;
  // Read back from the store, so the caller gets the bookmark as it was kept.
  return bookmarkOf(tileId);
}

bool TileBookmarks::edit(const std::string& tileId, std::string title,
                         std::vector<std::string> tags, std::vector<std::string> folder) {
  std::optional<Bookmark> bookmark = bookmarkOf(tileId);
  if (!bookmark) return false;
  bookmark->title = std::move(title);
  bookmark->tags = std::move(tags);
  bookmark->folder = std::move(folder);
  // Profile and address are still those of the bookmark found, so a shared one is stored under its
  // owner, not under the tile's profile.
  return store_.put(std::move(*bookmark));
}

bool TileBookmarks::remove(const std::string& tileId) {
  const std::optional<Bookmark> bookmark = bookmarkOf(tileId);
  // The bookmark's own profile is used, since the tile's may differ when bookmarks are shared.
  return bookmark && store_.remove(bookmark->profile, bookmark->url);
}

std::vector<std::string> TileBookmarks::tagsFromText(std::string_view text) {
  return split(text, ',');
}

std::string TileBookmarks::textOfTags(const std::vector<std::string>& tags) {
  return joined(tags, ", ");
}

std::vector<std::string> TileBookmarks::folderFromText(std::string_view text) {
  return split(text, '/');
}

std::string TileBookmarks::textOfFolder(const std::vector<std::string>& folder) {
  return joined(folder, " / ");
}

}  // namespace quill
