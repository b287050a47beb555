#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/app/browsing_history.h"
#include "core/app/completion_rows.h"
#include "core/bookmarks/bookmark_store.h"
#include "core/config/app_config.h"
#include "core/tiles/tile_manager.h"

namespace quill {

// What a tile's address field offers for the typed text: the tile's profile's bookmarks, its
// history (every profile's when history is shared) with the titles of the visits, and a search.
class AddressCompletion {
 public:
  AddressCompletion(const AppConfig& config, const BrowsingHistory& history,
                    const BookmarkStore& bookmarks, const TileManager& tiles);

  std::vector<CompletionRow> rowsFor(const std::string& tileId, std::string_view text) const;

 private:
  const AppConfig& config_;
  const BrowsingHistory& history_;
  const BookmarkStore& bookmarks_;
  const TileManager& tiles_;
};

}  // namespace quill
