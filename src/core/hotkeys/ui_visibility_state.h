#pragma once

#include <string>

#include "base/utils/observable.h"

namespace quill {

// Whether the window's top bar and the tiles' browser bars are shown.
class UiVisibilityState : public Observable {
 public:
  bool topBarVisible() const { return topBarVisible_; }
  bool tileBarsVisible() const { return tileBarsVisible_; }

  void toggleBarsVisibility();
  void showBars();
  void hideBars();
  void setVisibility(bool topBarVisible, bool tileBarsVisible);
  // A blank tile always shows its bar.
  bool shouldShowTileBarForUrl(const std::string& url) const;

 private:
  bool topBarVisible_ = true;
  bool tileBarsVisible_ = true;
};

}  // namespace quill
