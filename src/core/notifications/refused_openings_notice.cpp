#include "core/notifications/refused_openings_notice.h"

namespace quill {

void RefusedOpeningsNotice::show(std::size_t refused) {
  if (disposed_ || refused == 0) return;
  text_ = refused == 1 ? std::string("1 page from another program was not opened: no tile was free")
                       : std::to_string(refused) +
                             " pages from another program were not opened: no tile was free";
  notifyListeners();
  dismissTimer_ = loop_.startTimer(kShownFor, [this] {
    dismissTimer_.reset();
    dismiss();
  });
}

void RefusedOpeningsNotice::dismiss() {
  dismissTimer_.reset();
  if (!text_) return;
  text_.reset();
  notifyListeners();
}

void RefusedOpeningsNotice::dispose() {
  disposed_ = true;
  dismissTimer_.reset();
  removeAllListeners();
}

}  // namespace quill
