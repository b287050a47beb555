#pragma once

#include <functional>
#include <memory>

#include "base/async/event_loop.h"
#include "base/async/task.h"
#include "core/app/external_links.h"
#include "core/app/update_source.h"
#include "core/config/app_info_config.h"

namespace quill {

// Asks for the latest version at the start and once a day, and offers its download link when
// it is newer than this one.
class UpdateCheck {
 public:
  static constexpr Milliseconds kInterval{24 * 60 * 60 * 1000};

  // `changed` hears each new answer.
  UpdateCheck(EventLoop& loop, LatestVersionSource& versions, const AppInfoConfig& appInfo,
              ExternalLinks& links, std::function<void()> changed);
  UpdateCheck(const UpdateCheck&) = delete;
  UpdateCheck& operator=(const UpdateCheck&) = delete;

  void schedule();
  Task<void> check();
  bool updateAvailable() const { return updateAvailable_; }
  void openDownloadLink();
  void dispose();

 private:
  EventLoop& loop_;
  LatestVersionSource& versions_;
  const AppInfoConfig& appInfo_;
  ExternalLinks& links_;
  std::function<void()> changed_;
  std::unique_ptr<Timer> timer_;
  bool updateAvailable_ = false;
  bool disposed_ = false;
};

}  // namespace quill
