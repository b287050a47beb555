/*
 * Finds open tiles by typed text and orders them by how well they match and how recently they were
 * used. A listener on the tile manager stamps the tile in use from a rising counter, and entries()
 * reads those stamps when it sorts. The choice then goes to show() for an open tile or to
 * openInNewTile() for the text itself. The listener refers to this object, so it is removed by
 * dispose(), which the destructor also calls.
 */
#include "core/app/page_switcher.h"

#include <glib/gi18n.h>
#include <algorithm>
#include <set>

#include "base/async/run_without_waiting.h"
#include "base/utils/text.h"
#include "base/utils/text_with.h"
#include "base/utils/url_utils.h"

namespace quill {
namespace {

constexpr std::size_t kMaxShownQueryCodePoints = 60;

// Carries the sort keys beside an entry until the order is settled; lastUse is 0 for a tile
// without a stamp.
struct Ranked {
  SwitcherEntry entry;
  bool whole;
  std::uint64_t lastUse;
};

}  // namespace

PageSwitcher::PageSwitcher(const AppConfig& config, TileManager& tiles, TilePageStates& pages,
                           FocusPolicy& focus, BrowserController& controller)
    : config_(config), tiles_(tiles), pages_(pages), focus_(focus), controller_(controller) {
  listener_ = tiles_.addListener([this] { followActiveTile(); });
  // The tile already active gets its stamp now rather than at the next change.
  followActiveTile();
}

PageSwitcher::~PageSwitcher() {
  dispose();
}

void PageSwitcher::dispose() {
  // A second call finds no listener and does nothing.
  if (listener_) tiles_.removeListener(*listener_);
  listener_.reset();
}

void PageSwitcher::followActiveTile() {
  std::set<std::string> open;
  for (const TilePtr& tile : tiles_.allTiles()) open.insert(tile->tileId);
  // Stamps of closed tiles go, so the map never outgrows the open tiles.
  std::erase_if(lastUse_, [&](const auto& entry) { return !open.count(entry.first); });
  const auto& active = tiles_.activeTileId();
  if (!active || !open.count(*active)) return;
  // Only a change of the tile in use counts: other changes keep the order.
  if (auto it = lastUse_.find(*active); it != lastUse_.end() && it->second == useClock_) return;
  // The newest stamp equals the clock. Using A, B and A again gives A 1, B 2, then A 3, so A is
  // listed before B.
  lastUse_[*active] = ++useClock_;
}

std::vector<SwitcherEntry> PageSwitcher::entries(std::string_view query) const {
  std::vector<Ranked> ranked;
  const auto& workspaces = tiles_.workspaces();
  for (std::size_t w = 0; w < workspaces.size(); ++w) {
    for (const TilePtr& tile : workspaces[w].tiles) {
      SwitcherEntry entry;
      entry.tileId = tile->tileId;
      entry.workspaceIndex = w;
      entry.workspaceLabel = workspaceLabel(workspaces[w], w);
      // Cut before matching, which bounds the work for each tile on every query.
      entry.url = truncatedUtf8(pages_.displayedUrl(tile->tileId), kMaxMatchedTextBytes);
      if (entry.url.empty()) entry.url = truncatedUtf8(tile->url, kMaxMatchedTextBytes);
      entry.title = truncatedUtf8(pages_.pageTitle(tile->tileId), kMaxMatchedTextBytes);
      if (entry.title.empty()) entry.title = entry.url;
      // Either match is enough to list the tile, and each text keeps its own marks.
      const auto byTitle = fuzzyMatch(query, entry.title);
      const auto byUrl = fuzzyMatch(query, entry.url);
      if (!byTitle && !byUrl) continue;
      if (byTitle) entry.titleMarks = byTitle->marks;
      if (byUrl) entry.urlMarks = byUrl->marks;
      const bool whole = (byTitle && byTitle->whole) || (byUrl && byUrl->whole);
      auto use = lastUse_.find(tile->tileId);
      ranked.push_back({std::move(entry), whole, use == lastUse_.end() ? 0 : use->second});
    }
  }
  // Whole matches stamped 3 and 5 and a scattered one stamped 7 come out as 5, 3, 7. Ties, such as
  // tiles without a stamp, keep workspace and tile order because the sort is stable.
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    if (a.whole != b.whole) return a.whole;
    return a.lastUse > b.lastUse;
  });
  std::vector<SwitcherEntry> result;
  for (Ranked& r : ranked) result.push_back(std::move(r.entry));
  return result;
}

void PageSwitcher::show(const std::string& tileId) {
  // The tile may have closed since the list was made.
  if (!tiles_.findTile(tileId)) return;
  tiles_.switchToTile(tileId);
  // The tile's view is made with the next frame when its workspace was hidden.
  focus_.fulfilFocusWishAfterFrame(tileId);
}

void PageSwitcher::openInNewTile(std::string_view text) {
  const std::string trimmed(trimWhitespace(text));
  if (trimmed.empty()) return;
  const std::string url = classifyInput(trimmed).isUrl
                              ? normalizeUrl(trimmed)
                              : buildSearchUrl(trimmed, config_.search.url);
  runWithoutWaiting(controller_.openTile(url), "Opening a page from the switcher");
}

// Only the label is shortened; openInNewTile() uses the whole trimmed text.
std::string PageSwitcher::newTileLabel(std::string_view text) {
  return textWith(_("Open \u201c%s\u201d in a new tile"),
                  displayableText(trimWhitespace(text), kMaxShownQueryCodePoints));
}

}  // namespace quill
