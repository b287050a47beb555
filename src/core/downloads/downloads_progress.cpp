/*
 * Watches the download manager and derives a running count, an overall fraction and a short-lived
 * finished sign from its records. Each change reported by the manager leads to follow(), which
 * compares the records with the states seen last time, calls finished() for those that have just
 * ended well, and tells its own listeners when the count or fraction has changed.
 */
#include "core/downloads/downloads_progress.h"

#include <glib/gi18n.h>

#include "base/utils/text.h"

namespace quill {
namespace {

constexpr std::size_t kShownNameCodePoints = 120;

}  // namespace

DownloadsProgress::DownloadsProgress(EventLoop& loop, DownloadManager& downloads,
                                     DesktopNotifier* notifier)
    : loop_(loop), downloads_(downloads), notifier_(notifier) {
  for (const DownloadRecord& record : downloads_.records()) states_[record.id] = record.state;
  listener_ = downloads_.addListener([this] { follow(); });
  follow();
}

// The listener captures `this`, so it has to go before the object does; the manager must therefore
// outlive this object.
DownloadsProgress::~DownloadsProgress() {
  downloads_.removeListener(listener_);
}

void DownloadsProgress::follow() {
  std::size_t running = 0;
  std::int64_t received = 0, total = 0;
  // Built afresh on each pass, so ids that have left the list are forgotten.
  std::map<std::string, DownloadState> states;
  for (const DownloadRecord& record : downloads_.records()) {
    states[record.id] = record.state;
    const auto before = states_.find(record.id);
    if (record.state == DownloadState::finished && before != states_.end() &&
        before->second == DownloadState::inProgress)
      finished(record);
    if (record.state != DownloadState::inProgress) continue;
    ++running;
    if (record.totalBytes > 0) {
      // Capped at the announced size, so a server that sends more cannot push the fraction above
      // 1. Sizes are summed before dividing: 50 of 100 and 100 of 300 give 150 / 400 = 0.375, not
      // the mean of the two fractions.
      received += std::min(record.receivedBytes, record.totalBytes);
      total += record.totalBytes;
    }
  }
  states_ = std::move(states);
  std::optional<double> fraction;
  if (total > 0) fraction = static_cast<double>(received) / static_cast<double>(total);
  if (running == running_ && fraction == fraction_) return;
  running_ = running;
  fraction_ = fraction;
  notifyListeners();
}

void DownloadsProgress::finished(const DownloadRecord& record) {
  finishedSign_ = true;
  // A second finish restarts the time.
  signTimer_ = loop_.startTimer(kFinishedSignTime, [this] {
    finishedSign_ = false;
    notifyListeners();
  });
  notifyListeners();
  // The sign above is shown in either case; only the desktop notification depends on focus and on
  // having a notifier.
  if (windowFocused_ || !notifier_) return;
  notifier_->show({notificationId(record.id), _("Download finished"),
                   displayableText(record.fileName, kShownNameCodePoints), "", 0});
}

}  // namespace quill
