#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/async/event_loop.h"
#include "base/utils/observable.h"
#include "core/downloads/download_manager.h"
#include "core/permissions/desktop_notifier.h"

namespace quill {

// What the top bar's downloads button shows of the downloads under way: their overall progress,
// and for a moment a sign that one has finished. A download that finishes while the window is
// not focused is also told on the desktop.
class DownloadsProgress : public Observable {
 public:
  // How long the finished sign stays.
  static constexpr Milliseconds kFinishedSignTime{4000};

  DownloadsProgress(EventLoop& loop, DownloadManager& downloads, DesktopNotifier* notifier);
  ~DownloadsProgress();
  DownloadsProgress(const DownloadsProgress&) = delete;
  DownloadsProgress& operator=(const DownloadsProgress&) = delete;

  std::size_t running() const { return running_; }
  // Bytes received of those whose size is known, 0 to 1; none while no size is known.
  std::optional<double> fraction() const { return fraction_; }
  bool finishedSign() const { return finishedSign_; }
  void setWindowFocused(bool focused) { windowFocused_ = focused; }

  static std::string notificationId(const std::string& downloadId) {
    return "download-" + downloadId;
  }

 private:
  void follow();
  void finished(const DownloadRecord& record);

  EventLoop& loop_;
  DownloadManager& downloads_;
  DesktopNotifier* notifier_;
  Observable::ListenerId listener_;
  // The states last seen, by id: a change to finished is what counts, not a finished entry read
  // from an earlier run.
  std::map<std::string, DownloadState> states_;
  std::size_t running_ = 0;
  std::optional<double> fraction_;
  bool finishedSign_ = false;
  std::unique_ptr<Timer> signTimer_;
  bool windowFocused_ = true;
};

}  // namespace quill
