/*
 * Asks a configured address for the latest version, at once and then at a fixed interval, and
 * notes whether it is newer than the running one. A missing or empty reply leaves the earlier
 * result in place.
 */
#include "core/app/update_check.h"

#include <string>

#include "base/async/run_without_waiting.h"
#include "base/utils/text.h"
#include "base/utils/url_utils.h"

namespace quill {

UpdateCheck::UpdateCheck(EventLoop& loop, LatestVersionSource& versions,
                         const AppInfoConfig& appInfo, ExternalLinks& links,
                         std::function<void()> changed)
    : loop_(loop),
      versions_(versions),
      appInfo_(appInfo),
      links_(links),
      changed_(std::move(changed)) {}

// Calling it again drops the old timer and starts over; with no address configured, no timer runs.
void UpdateCheck::schedule() {
  timer_.reset();
  if (trimWhitespace(appInfo_.api.latestVersionUrl).empty()) return;
  runWithoutWaiting(check(), "Checking for a new version");
  timer_ = loop_.startPeriodicTimer(
      kInterval, [this] { runWithoutWaiting(check(), "Checking for a new version"); });
}

Task<void> UpdateCheck::check() {
  const std::string url(trimWhitespace(appInfo_.api.latestVersionUrl));
  if (url.empty() || !parseUri(url)) co_return;
  std::optional<std::string> reply = co_await versions_.fetchLatestVersion(url);
  // The flag is a member, so this object must outlive a request on its way.
  if (!reply || disposed_) co_return;
  const std::string latest(trimWhitespace(*reply));
  if (latest.empty()) co_return;
  // Equal versions do not count as an update, and a later reply can turn the result back to false.
  updateAvailable_ = versionToNumber(appInfo_.version) < versionToNumber(latest);
  if (changed_) changed_();
}

void UpdateCheck::openDownloadLink() {
  const std::string link(trimWhitespace(appInfo_.links.download));
  if (!link.empty()) links_.openLink(link);
}

void UpdateCheck::dispose() {
  disposed_ = true;
  timer_.reset();
}

}  // namespace quill
