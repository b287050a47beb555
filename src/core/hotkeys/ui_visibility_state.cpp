/*
 * Keeps the two bar flags and tells listeners after a change, once both flags have their new
 * values. The setters stay silent when nothing would differ, while the toggle always notifies.
 */
#include "core/hotkeys/ui_visibility_state.h"

#include "core/tiles/tile_info.h"

namespace quill {

void UiVisibilityState::toggleBarsVisibility() {
  // Each flag flips by itself: with only the top bar shown, the toggle leaves only the tile bars
  // shown.
  topBarVisible_ = !topBarVisible_;
  tileBarsVisible_ = !tileBarsVisible_;
  notifyListeners();
}

void UiVisibilityState::showBars() {
  if (topBarVisible_ && tileBarsVisible_) return;
  topBarVisible_ = tileBarsVisible_ = true;
  notifyListeners();
}

void UiVisibilityState::hideBars() {
  if (!topBarVisible_ && !tileBarsVisible_) return;
  topBarVisible_ = tileBarsVisible_ = false;
  notifyListeners();
}

void UiVisibilityState::setVisibility(bool topBarVisible, bool tileBarsVisible) {
  if (topBarVisible == topBarVisible_ && tileBarsVisible == tileBarsVisible_) return;
  topBarVisible_ = topBarVisible;
  tileBarsVisible_ = tileBarsVisible;
  notifyListeners();
}

bool UiVisibilityState::shouldShowTileBarForUrl(const std::string& url) const {
  return isBlankTileUrl(url) || tileBarsVisible_;
}

}  // namespace quill
