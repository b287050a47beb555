#include "core/app/focus_policy.h"

#include "base/utils/debug_log.h"

namespace quill {

FocusPolicy::FocusPolicy(TileManager& tiles, TilePageStates& pages, const ScreenHooks& hooks,
                         std::function<void()> dialogsChanged)
    : tiles_(tiles), pages_(pages), hooks_(hooks), dialogsChanged_(std::move(dialogsChanged)) {}

FocusWish FocusPolicy::focusWish(const std::string& tileId) const {
  const TilePtr tile = tiles_.findTile(tileId);
  // An error page has nothing to type into: the field is where the user goes on.
  const bool showsPage =
      tile && !shownUrlOf(tile->url).empty() && !pages_.navigationFailure(tileId);
  return showsPage ? FocusWish::page : FocusWish::addressField;
}

void FocusPolicy::activateTileInPlace(const std::string& tileId) {
  activatingInPlace_ = true;
  tiles_.switchToTile(tileId);
  activatingInPlace_ = false;
}

void FocusPolicy::focusActiveAddressField() {
  // Typing would go to a field hidden behind the dialog.
  if (anyDialogOpen()) return;
  const auto active = tiles_.activeTileId();
  const auto field = active ? pages_.addressField(*active) : nullptr;
  if (!field) return;
  field->requestFocus();
  field->selectAll();
}

void FocusPolicy::cancelAddressEdit(const std::string& tileId) {
  pages_.addressFieldLeft(tileId);
  const auto field = pages_.addressField(tileId);
  if (!field) return;
  if (focusWish(tileId) == FocusWish::page) {
    focusPage(tileId);
  } else {
    field->selectAll();
  }
}

void FocusPolicy::focusPage(const std::string& tileId) {
  // An open dialog keeps the keys (Escape closes it).
  if (anyDialogOpen()) return;
  if (const auto field = pages_.addressField(tileId)) field->unfocus();
  debugLog("Focus: page of tile " + tileId);
  if (hooks_.focusPage) hooks_.focusPage(tileId);
}

void FocusPolicy::fulfilFocusWishAfterFrame(const std::string& tileId, UserFocus userFocus) {
  if (focusWish(tileId) == FocusWish::addressField) {
    focusAddressFieldAfterFrame(tileId, userFocus);
    return;
  }
  // After the frame: a tile that has just opened has its page widget by then.
  afterNextFrame([this, tileId, userFocus] {
    if (disposed_ || tiles_.activeTileId() != tileId) return;
    if (userFocus == UserFocus::yieldTo && pages_.anAddressFieldHasTheFocus()) return;
    if (focusWish(tileId) == FocusWish::page) focusPage(tileId);
  });
}

bool FocusPolicy::dialogOpen(AppDialog dialog) const {
  return dialog == AppDialog::help ? helpDialogOpen_ : settingsDialogOpen_;
}

void FocusPolicy::dialogOpened(AppDialog dialog) {
  if (!anyDialogOpen()) {
    const auto active = tiles_.activeTileId();
    const auto field = active ? pages_.addressField(*active) : nullptr;
    fieldHadFocusBeforeDialog_ = field && field->hasFocus();
  }
  (dialog == AppDialog::help ? helpDialogOpen_ : settingsDialogOpen_) = true;
  if (dialogsChanged_) dialogsChanged_();
}

void FocusPolicy::dialogClosed(AppDialog dialog) {
  (dialog == AppDialog::help ? helpDialogOpen_ : settingsDialogOpen_) = false;
  if (dialogsChanged_) dialogsChanged_();
  if (!anyDialogOpen()) returnFocusFromDialog();
}

// Left to the toolkit, the focus would land on the first button of the top bar.
void FocusPolicy::returnFocusFromDialog() {
  const auto active = tiles_.activeTileId();
  if (!active) return;
  const std::string tileId = *active;
  const bool toField = fieldHadFocusBeforeDialog_;
  afterNextFrame([this, tileId, toField] {
    if (disposed_ || anyDialogOpen() || tiles_.activeTileId() != tileId) return;
    if (toField || focusWish(tileId) == FocusWish::addressField) {
      if (const auto field = pages_.addressField(tileId)) field->requestFocus();
      return;
    }
    focusPage(tileId);
  });
}

void FocusPolicy::activeTileChanged() {
  const auto activeId = tiles_.activeTileId();
  if (!activeId || activeId == lastActiveTileId_) return;
  if (lastActiveTileId_) {
    if (const auto field = pages_.addressField(*lastActiveTileId_)) field->unfocus();
  }
  lastActiveTileId_ = activeId;
  const TilePtr active = tiles_.activeTile();
  if (!active || active->tileId != *activeId) return;
  // The restore puts the focus into the first tile itself, once.
  if (restoringTiles_) return;
  // A press in a page places the focus itself; a blank tile's field takes it either way.
  if (activatingInPlace_ && focusWish(*activeId) == FocusWish::page) return;
  fulfilFocusWishAfterFrame(*activeId);
}

void FocusPolicy::tileOpened(const std::string& tileId) {
  // A new blank tile's field asks for the focus while its tile is still the active one; a tile
  // opened with a page (reopened, restored) wants its page, which its activation asks for.
  if (restoringTiles_ || focusWish(tileId) == FocusWish::page) return;
  focusAddressFieldAfterFrame(tileId, UserFocus::disregard);
}

void FocusPolicy::webviewFocused(const std::string& tileId) {
  if (hooks_.clearUiFocus) hooks_.clearUiFocus();
  pages_.unfocusAllFields();
  activateTileInPlace(tileId);
}

void FocusPolicy::afterNextFrame(std::function<void()> action) {
  if (hooks_.afterNextFrame) hooks_.afterNextFrame(std::move(action));
}

void FocusPolicy::focusAddressFieldAfterFrame(const std::string& tileId, UserFocus userFocus) {
  afterNextFrame([this, tileId, userFocus] {
    if (disposed_ || tiles_.activeTileId() != tileId) return;
    if (userFocus == UserFocus::yieldTo && pages_.anAddressFieldHasTheFocus()) return;
    const auto field = pages_.addressField(tileId);
    if (!field) return;  // closed before the frame
    field->requestFocus();
    field->selectAll();
  });
}

}  // namespace quill
