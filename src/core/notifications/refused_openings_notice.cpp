/*
 * Shows a count of refused pages for a limited time, telling listeners when the text appears and
 * when it goes.
 */
#include "core/notifications/refused_openings_notice.h"
#include "base/utils/text_with.h"

#include <glib/gi18n.h>

namespace quill {

void RefusedOpeningsNotice::show(std::size_t refused) {
  if (disposed_ || refused == 0) return;
  const int count = static_cast<int>(refused);
  // The count picks the plural form in the user's language and also fills in %d: 1 takes the first
  // English text, 3 the second.
  text_ = textWith(
      g_dngettext(GETTEXT_PACKAGE, "%d page from another program was not opened: no tile was free",
                  "%d pages from another program were not opened: no tile was free", count),
      count);
  notifyListeners();
  dismissTimer_ = loop_.startTimer(kShownFor, [this] {
    dismissTimer_.reset();
    dismiss();
  });
}

void RefusedOpeningsNotice::dismiss() {
  dismissTimer_.reset();
  // With no text shown, listeners are not notified.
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
