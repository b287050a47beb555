/*
 * Converts kept workspaces to and from JSON and holds them to their limits. fromJson() reads
 * leniently and enforces no limits; bounded() does that and refuses a workspace left without a
 * usable tile. toJson() can leave out tiles by profile, and formattedBytes() estimates the written
 * size without building the JSON.
 */
#include "core/bookmarks/workspace_bookmark.h"

#include "base/utils/text.h"
#include "core/bookmarks/bookmark_collection.h"

namespace quill {
namespace {

// Allowances for the keys, numbers and punctuation around the texts, per workspace here and per
// tile below. They must grow when toJson() writes more members, or formattedBytes() falls short.
constexpr std::size_t kFieldBytes = 200;
constexpr std::size_t kTileFieldBytes = 80;

}  // namespace

std::optional<WorkspaceBookmark> WorkspaceBookmark::bounded(WorkspaceBookmark workspace) {
  workspace.name = truncatedUtf8(trimWhitespace(workspace.name), kMaxNameBytes);
  workspace.layout = truncatedUtf8(trimWhitespace(workspace.layout), kMaxNameBytes);
  std::vector<WorkspaceBookmarkTile> tiles;
  for (WorkspaceBookmarkTile& tile : workspace.tiles) {
    // Counts the tiles kept, not those read, so an unusable one takes no place: of 70 tiles with
    // the first 3 unusable, the 4th to the 67th stay.
    if (tiles.size() == kMaxTiles) break;
    // Passing the tile off as a page bookmark puts its address and title under the same rules as
    // one.
    const std::optional<Bookmark> page =
        BookmarkCollection::bounded({0, tile.profile, tile.url, tile.title, {}, {}, 0});
    if (page) tiles.push_back({page->profile, page->url, page->title});
  }
  if (tiles.empty()) return std::nullopt;
  workspace.tiles = std::move(tiles);
  return workspace;
}

std::optional<Json> WorkspaceBookmark::toJson(const std::function<bool(ProfileId)>& leftOut) const {
  Json tiles = Json::array();
  for (const WorkspaceBookmarkTile& tile : this->tiles) {
    // An empty `leftOut` leaves nothing out; calling it unchecked would throw.
    if (leftOut && leftOut(tile.profile)) continue;
    tiles.push_back(
        Json{{"profileId", tile.profile.number()}, {"url", tile.url}, {"title", tile.title}});
  }
  if (tiles.empty()) return std::nullopt;
  return Json{{"id", id},
              {"name", name},
              {"layout", layout},
              {"added", added},
              {"tiles", std::move(tiles)}};
}

WorkspaceBookmark WorkspaceBookmark::fromJson(const Json& object) {
  WorkspaceBookmark workspace{numberMemberOr(object, "id"),
                              textMemberOr(object, "name"),
                              textMemberOr(object, "layout"),
                              {},
                              numberMemberOr(object, "added")};
  auto tiles = object.find("tiles");
  // Without a list of tiles the workspace comes back with none, which bounded() then refuses.
  if (tiles == object.end() || !tiles->is_array()) return workspace;
  for (const Json& tile : *tiles) {
    if (!tile.is_object()) continue;
    auto profile = tile.find("profileId");
    // A missing or non-numeric profile does not cost the tile: it falls back to a default
    // ProfileId.
    workspace.tiles.push_back({profile != tile.end() && profile->is_number()
                                   ? ProfileId(saturatedInteger(*profile))
                                   : ProfileId(),
                               textMemberOr(tile, "url"), textMemberOr(tile, "title")});
  }
  return workspace;
}

std::size_t WorkspaceBookmark::formattedBytes() const {
  std::size_t bytes = kFieldBytes + formattedStringBytes(name) + formattedStringBytes(layout);
  for (const WorkspaceBookmarkTile& tile : tiles)
    bytes += kTileFieldBytes + formattedStringBytes(tile.url) + formattedStringBytes(tile.title);
  return bytes;
}

}  // namespace quill
