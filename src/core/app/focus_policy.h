#pragma once

#include <functional>
#include <string>

#include "core/app/screen_hooks.h"
#include "core/app/tile_page_states.h"
#include "core/app/tile_record.h"
#include "core/tiles/tile_manager.h"

namespace quill {

// The dialogs that keep the keys while they are open.
enum class AppDialog { help, settings };

// Whether a focus wish fulfilled after the frame gives way to an address field the user put
// the focus into meanwhile.
enum class UserFocus { disregard, yieldTo };

// Where the keyboard focus goes: into a tile's page or its address field, when a tile opens, is
// made active, is navigated or a page takes the focus, and never behind an open dialog.
class FocusPolicy {
 public:
  // `dialogsChanged` hears of each app dialog opening or closing.
  FocusPolicy(TileManager& tiles, TilePageStates& pages, const ScreenHooks& hooks,
              std::function<void()> dialogsChanged = {});
  FocusPolicy(const FocusPolicy&) = delete;
  FocusPolicy& operator=(const FocusPolicy&) = delete;

  // The page when the tile shows one, else its address field.
  FocusWish focusWish(const std::string& tileId) const;
  // Makes the tile active where the focus already is (a press in it, or the focus moved into
  // it): nothing else takes the focus.
  void activateTileInPlace(const std::string& tileId);
  // The active tile's address field takes the focus with its text selected.
  void focusActiveAddressField();
  // Escape in the field: its tile's address comes back and the page has the focus again.
  void cancelAddressEdit(const std::string& tileId);
  void focusPage(const std::string& tileId);
  void fulfilFocusWishAfterFrame(const std::string& tileId,
                                 UserFocus userFocus = UserFocus::disregard);

  bool dialogOpen(AppDialog dialog) const;
  bool anyDialogOpen() const { return helpDialogOpen_ || settingsDialogOpen_; }
  void dialogOpened(AppDialog dialog);
  void dialogClosed(AppDialog dialog);

  // From the tile list's and the host's events.
  void activeTileChanged();
  void tileOpened(const std::string& tileId);
  void webviewFocused(const std::string& tileId);
  // While the restore opens its tiles they do not each ask for the focus: it goes to the
  // first tile alone, once.
  void setRestoringTiles(bool restoring) { restoringTiles_ = restoring; }

  void dispose() { disposed_ = true; }

 private:
  void afterNextFrame(std::function<void()> action);
  // Back to the active tile's field when it had the focus before, else to its wish.
  void returnFocusFromDialog();
  // Only while the tile is still the active one: keys never go to a tile the user has left.
  void focusAddressFieldAfterFrame(const std::string& tileId, UserFocus userFocus);

  TileManager& tiles_;
  TilePageStates& pages_;
  const ScreenHooks& hooks_;
  std::function<void()> dialogsChanged_;
  std::optional<std::string> lastActiveTileId_;
  // Set while a tile is made active where the focus already is.
  bool activatingInPlace_ = false;
  bool restoringTiles_ = false;
  bool helpDialogOpen_ = false;
  bool settingsDialogOpen_ = false;
  bool fieldHadFocusBeforeDialog_ = false;
  bool disposed_ = false;
};

}  // namespace quill
