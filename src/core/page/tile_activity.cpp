/*
 * Keeps one state per tile, filled from two streams of host reports: load progress and sound. Each
 * report updates its own fields and tells the listeners, while muting only sends a request and
 * waits for the sound report to confirm it. States of tiles that no longer exist are dropped
 * whenever the tile manager reports a change.
 */
#include "core/page/tile_activity.h"

#include <set>

#include "base/async/run_without_waiting.h"
#include "base/utils/debug_log.h"

namespace quill {

TileActivity::TileActivity(WebViewHost& host, TileManager& tiles, KeyboardHub& keyboard,
                           std::function<bool()> enabled)
    : host_(host), tiles_(tiles), keyboard_(keyboard), enabled_(std::move(enabled)) {}

TileActivity::~TileActivity() {
  dispose();
}

void TileActivity::start() {
  // A set key handler means already started; going on would subscribe twice and lose the first
  // handler's id.
  if (keyHandler_) return;
  subscriptions_.push_back(host_.loadProgressEvents().listen(
      [this](const LoadProgress& progress) { loadProgressed(progress); }));
  subscriptions_.push_back(
      host_.audioStateEvents().listen([this](const AudioState& audio) { audioChanged(audio); }));
  keyHandler_ = keyboard_.addHandler([this](const KeyEvent& event) { return handleKey(event); });
  tilesListener_ = tiles_.addListener([this] { forgetClosedTiles(); });
}

void TileActivity::dispose() {
  // The callbacks capture `this`, so they must be gone before the object is. Calling this again
  // does no harm, as each id is cleared once used.
  subscriptions_.clear();
  if (keyHandler_) keyboard_.removeHandler(*keyHandler_);
  keyHandler_.reset();
  if (tilesListener_) tiles_.removeListener(*tilesListener_);
  tilesListener_.reset();
}

TileActivity::State TileActivity::stateOf(const std::string& tileId) const {
  // Looks up with find() so that asking about an unknown tile gives a default state without
  // storing one.
  const auto it = states_.find(tileId);
  return it == states_.end() ? State{} : it->second;
}

void TileActivity::toggleMuted(const std::string& tileId) {
  if (!tiles_.findTile(tileId)) return;
  // Based on the last reported state, so a second call before the engine's report asks for the
  // same thing again instead of undoing the first.
  const bool muted = !stateOf(tileId).muted;
  debugLog(std::string("[Sound] ") + (muted ? "Mute" : "Unmute") + " tile " + tileId);
  // The speaker changes when the engine reports the tile's new state.
  runWithoutWaiting(host_.setMuted(tileId, muted),
                    muted ? "Muting the tile" : "Letting the tile be heard");
}

bool TileActivity::workspacePlays(std::size_t workspaceIndex) const {
  const auto& workspaces = tiles_.workspaces();
  // An index past the end counts as silent.
  if (workspaceIndex >= workspaces.size()) return false;
  for (const TilePtr& tile : workspaces[workspaceIndex].tiles) {
    if (stateOf(tile->tileId).playing) return true;
  }
  return false;
}

bool TileActivity::handleKey(const KeyEvent& event) {
  if (event.type != KeyEvent::Type::down || !keyboard_.pressed(KeyCommand::muteTile, event))
    return false;
  if (enabled_ && !enabled_()) return false;
  const auto& active = tiles_.activeTileId();
  if (!active) return false;
  toggleMuted(*active);
  return true;
}

void TileActivity::loadProgressed(const LoadProgress& progress) {
  // Indexing below creates a missing entry, so a late report for a closed tile has to stop here or
  // its state would come back.
  if (!tiles_.findTile(progress.tileId)) return;
  State& state = states_[progress.tileId];
  state.loading = progress.loading;
  state.progress = progress.progress;
  notifyListeners();
}

void TileActivity::audioChanged(const AudioState& audio) {
  if (!tiles_.findTile(audio.tileId)) return;
  // The same entry holds the load fields, which stay as they are: a tile at half its load keeps
  // that progress when its sound starts.
  State& state = states_[audio.tileId];
  state.playing = audio.playing;
  state.muted = audio.muted;
  notifyListeners();
}

void TileActivity::forgetClosedTiles() {
  // The open ids are collected first, so each stored state needs just one set lookup.
  std::set<std::string> open;
  for (const TilePtr& tile : tiles_.allTiles()) open.insert(tile->tileId);
  std::erase_if(states_, [&](const auto& entry) { return !open.count(entry.first); });
}

}  // namespace quill
