/*
 * Maps Alt+Shift keys to focusing a neighbouring tile, growing the active one or evening the
 * sizes. The constructor registers handle() with the hub, which then offers it key events until
 * dispose() takes it out. Each event is matched by label and modifiers first, then checked against
 * Control and the enabled setting, and only then passed to the sizing object.
 */
#include "core/hotkeys/tile_arrangement_keys.h"

#include <glib/gi18n.h>

#include "base/utils/debug_log.h"

namespace quill {
namespace {

std::optional<Direction> focusDirectionOf(const std::string& label) {
  if (label == "Left") return Direction::left;
  if (label == "Right") return Direction::right;
  if (label == "Up") return Direction::up;
  if (label == "Down") return Direction::down;
  return std::nullopt;
}

// The letters of the arrow keys' directions as many keyboard-driven programs place them.
std::optional<Direction> growDirectionOf(const std::string& label) {
  if (label == "H") return Direction::left;
  if (label == "J") return Direction::down;
  if (label == "K") return Direction::up;
  if (label == "L") return Direction::right;
  return std::nullopt;
}

constexpr const char* kEvenSizesLabel = "0";

}  // namespace

TileArrangementKeys::TileArrangementKeys(KeyboardHub& keyboard, TileSizing& sizing,
                                         std::function<bool()> enabled)
    : keyboard_(keyboard), sizing_(sizing), enabled_(std::move(enabled)) {
  // The handler captures this, so it has to leave the hub before the object is gone; the
  // destructor sees to that.
  handlerId_ = keyboard_.addHandler([this](const KeyEvent& event) { return handle(event); });
}

TileArrangementKeys::~TileArrangementKeys() {
  dispose();
}

void TileArrangementKeys::dispose() {
  if (handlerId_) keyboard_.removeHandler(*handlerId_);
  // Clearing the id makes a second dispose() harmless, as when the destructor follows an explicit
  // call.
  handlerId_.reset();
}

bool TileArrangementKeys::isTileArrangementKey(const KeyEvent& event) {
  if (!event.alt || !event.shift) return false;
  // Labels are compared exactly, capitals included: "H" matches, "h" does not.
  return focusDirectionOf(event.label) || growDirectionOf(event.label) ||
         event.label == kEvenSizesLabel;
}

const std::vector<TileArrangementKeys::HelpRow>& TileArrangementKeys::helpRows() {
  // N_ only marks the texts for translation; the rows hold the untranslated strings, so whoever
  // shows them has to translate them.
  static const std::vector<HelpRow> rows{
      {N_("Focus the tile beside"), N_("Alt+Shift+Arrows")},
      {N_("Grow tile left/down/up/right"), N_("Alt+Shift+H/J/K/L")},
      {N_("Even tile sizes"), N_("Alt+Shift+0")}};
  return rows;
}

bool TileArrangementKeys::handle(const KeyEvent& event) {
  // Key repeat grows a tile step by step while the key is held.
  if (event.type == KeyEvent::Type::up || !isTileArrangementKey(event)) return false;
  // Control+Alt+Shift belongs to the desktop; with Control these are not ours.
  if (keyboard_.isModifierPressed() || (enabled_ && !enabled_())) return false;
  if (const auto direction = focusDirectionOf(event.label)) {
    sizing_.focusNeighbour(*direction);
  } else if (const auto growth = growDirectionOf(event.label)) {
    sizing_.growActiveTile(*growth);
  } else {
    debugLog("[Layout] Even tile sizes");
    // Only "0" gets here, since isTileArrangementKey() has let no other label through.
    sizing_.evenSizes();
  }
  // The event is taken whatever the sizing call achieved, so later handlers do not see it.
  return true;
}

}  // namespace quill
