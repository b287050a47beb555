/*
 * Joins the tile's history suggestions, the bookmarks and the search template into at most
 * kRowCount rows, reading them anew at each call so that no list is cached here.
 */
#include "core/app/address_completion.h"

namespace quill {
namespace {

constexpr std::size_t kRowCount = 8;

}  // namespace

AddressCompletion::AddressCompletion(const AppConfig& config, const BrowsingHistory& history,
                                     const BookmarkStore& bookmarks, const TileManager& tiles)
    : config_(config), history_(history), bookmarks_(bookmarks), tiles_(tiles) {}

std::vector<CompletionRow> AddressCompletion::rowsFor(const std::string& tileId,
                                                      std::string_view text) const {
  const TilePtr tile = tiles_.findTile(tileId);
  // A tile that has already gone falls back to the default profile instead of failing.
  const ProfileId profile(tile ? tile->profileId : ProfileId::kDefault);
  std::vector<VisitedPage> visited;
  for (const std::string& url : history_.suggestionsFor(tileId, text)) {
    // A suggested URL without an entry in the model still gets its row, with an empty title.
    const HistoryEntry* entry = history_.entries().find(url);
    visited.push_back({url, entry ? entry->title : ""});
  }
  const BookmarkCollection& bookmarks = bookmarks_.bookmarks();
  return CompletionRows::build(text,
                               config_.bookmarks.shareAcrossProfiles
                                   ? bookmarks.ofEveryProfileOnce()
                                   : bookmarks.ofProfile(profile),
                               visited, config_.search.url, kRowCount);
}

}  // namespace quill
