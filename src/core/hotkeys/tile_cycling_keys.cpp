/*
 * Steps the active tile forwards or backwards on Tab while the hub has Control down. The hub calls
 * handle(), which filters the event and passes a direction to step(), which works out the target
 * index and has the tile manager switch to it. Both downs and repeats count as steps.
 */
#include "core/hotkeys/tile_cycling_keys.h"

#include <glib/gi18n.h>
#include <cstdint>

#include "base/utils/debug_log.h"

namespace quill {

TileCyclingKeys::TileCyclingKeys(KeyboardHub& keyboard, TileManager& tiles,
                                 std::function<bool()> enabled)
    : keyboard_(keyboard), tiles_(tiles), enabled_(std::move(enabled)) {
  handlerId_ = keyboard_.addHandler([this](const KeyEvent& event) { return handle(event); });
}

TileCyclingKeys::~TileCyclingKeys() {
  dispose();
}

void TileCyclingKeys::dispose() {
  if (handlerId_) keyboard_.removeHandler(*handlerId_);
  handlerId_.reset();
}

const std::vector<TileCyclingKeys::HelpRow>& TileCyclingKeys::helpRows() {
  static const std::vector<HelpRow> rows{
      {N_("Next / previous tile"), N_("Ctrl+Tab / Ctrl+Shift+Tab")}};
  return rows;
}

bool TileCyclingKeys::handle(const KeyEvent& event) {
  // Shift+Tab arrives as its own key name on some layouts.
  const bool tab = event.label == "Tab" || event.label == "ISO_Left_Tab";
  if (!tab || event.type == KeyEvent::Type::up || event.alt || !keyboard_.isModifierPressed())
    return false;
  if (enabled_ && !enabled_()) return false;
  step(event.shift ? -1 : 1);
  return true;
}

void TileCyclingKeys::step(int direction) {
  const auto count = static_cast<std::int64_t>(tiles_.count());
  // With fewer than two tiles there is nowhere to go, and a count of 0 would divide by zero below;
  // handle() still takes the key.
  if (count < 2) return;
  const auto& activeId = tiles_.activeTileId();
  const std::optional<std::size_t> index = activeId ? tiles_.indexOf(*activeId) : std::nullopt;
  // Without an active tile the step starts from the first.
  const std::int64_t from = index ? static_cast<std::int64_t>(*index) : 0;
  // The remainder of a negative number is negative in C++, hence the added count: from 0 back by 1
  // among 3 tiles, -1 becomes 2, the last.
  const std::int64_t to = ((from + direction) % count + count) % count;
  debugLog("[Hotkeys] Cycle to tile " + std::to_string(to + 1));
  tiles_.switchToIndex(to);
}

}  // namespace quill
