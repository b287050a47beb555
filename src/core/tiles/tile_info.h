#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quill {

// One open tile. Shared, so that every holder sees a URL or profile change at once.
struct TileInfo {
  std::string tileId;  // never changes
  std::string url;     // "about:blank" for an empty tile
  std::string title;   // the URL the tile was opened with; never changes
  std::int64_t profileId = 0;
  // Names the file of the tile's back/forward list; kept across restarts.
  std::string stateKey;
  double zoom = 1.0;  // the page's zoom level in this tile
  // What a newer version wrote for the tile in the session file (a JSON object's text, empty for
  // none), written back with the tile.
  std::string unreadSessionMembers;
};

// The address of an empty tile.
inline constexpr const char* kBlankUrl = "about:blank";

// An empty tile shows the blank page, not a web page.
inline bool isBlankTileUrl(std::string_view url) {
  return url.empty() || url == kBlankUrl;
}

using TilePtr = std::shared_ptr<TileInfo>;

inline TilePtr makeTile(std::string tileId, std::string url, std::int64_t profileId) {
  auto tile = std::make_shared<TileInfo>();
  tile->tileId = std::move(tileId);
  tile->title = url;
  tile->url = std::move(url);
  tile->profileId = profileId;
  tile->stateKey = tile->tileId;
  return tile;
}

}  // namespace quill
