/*
 * Brings together for the host the lists a keeper publishes and the profiles that go without
 * blocking. configChanged notes the profiles, then either builds a new keeper, whose callback
 * stores the lists and calls send, or calls send itself when just the profiles changed. Each send
 * hands over lists_ and without_ together, so a change to one carries the current state of the
 * other.
 */
#include "core/blocking/content_blocking.h"

#include <glib.h>

#include <cstdlib>
#include <utility>

#include "base/async/run_without_waiting.h"
#include "base/utils/files.h"

namespace quill {
namespace {

constexpr char kDebianListDirectory[] =
    "/usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/"
    "uBlock0@raymondhill.net/assets/thirdparties/easylist/";
std::optional<std::string> debianCopy(const std::string& fileName) {
  std::string path = std::string(kDebianListDirectory) + fileName;
  if (fileExists(path)) return path;
  return std::nullopt;
}

}  // namespace

std::vector<FilterListSource> filterListSources(const ContentBlockingConfig& config) {
  std::vector<FilterListSource> sources;
  for (const std::string& url : config.lists) {
    FilterListSource source{url, std::nullopt};
    // Lists at other addresses get no seed and have to wait for their download.
    if (url == kEasyListUrl) source.seedPath = debianCopy("easylist.txt");
    if (url == kEasyPrivacyUrl) source.seedPath = debianCopy("easyprivacy.txt");
    sources.push_back(std::move(source));
  }
  return sources;
}

ContentBlocking::ContentBlocking(EventLoop& loop, BackgroundRunner runner,
                                 FilterListFetcher& fetcher, WebViewHost& host,
                                 std::string directory)
    : loop_(loop),
      runner_(std::move(runner)),
      fetcher_(fetcher),
      host_(host),
      directory_(std::move(directory)) {}

std::string ContentBlocking::defaultDirectory() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // An empty variable counts as unset, as it does for HOME below; otherwise the path would begin
  // at the root directory.
  if (cache && *cache) return std::string(cache) + "/quill-browser/content-filters/lists";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : g_get_home_dir()) +
         "/.cache/quill-browser/content-filters/lists";
}

void ContentBlocking::configChanged(const AppConfig& config) {
  std::vector<ProfileId> without;
  for (const ProfileConfig& profile : config.profiles) {
    if (!profile.contentBlocking) without.push_back(ProfileId(profile.id));
  }
  // Has to be compared before the move below overwrites the old value.
  const bool profilesChanged = without != without_;
  without_ = std::move(without);
  if (!started_ || config.contentBlocking != config_) {
    // The lists kept from before come on a later turn; a page restored meanwhile waits for them.
    if (!started_ && !config.contentBlocking.lists.empty() &&
        without_.size() < config.profiles.size())
      runWithoutWaiting(host_.awaitContentFilters(), "Holding the first pages for the lists");
    started_ = true;
    config_ = config.contentBlocking;
    // Assigning destroys the previous keeper, whose unfinished work then stops. lists_ holds the
    // old lists until the new keeper first publishes, and that send also carries any change in
    // without_.
    keeper_ = std::make_unique<FilterListKeeper>(loop_, runner_, fetcher_, directory_,
                                                 [this](std::vector<ContentFilterList> lists) {
                                                   lists_ = std::move(lists);
                                                   send();
                                                 });
    runWithoutWaiting(keeper_->start(filterListSources(config_), config_.updateHours),
                      "Bringing the filter lists up to date");
  } else if (profilesChanged) {
    send();
  }
}

void ContentBlocking::send() {
  runWithoutWaiting(host_.setContentFilters({lists_, without_}),
                    "Handing the filter lists to the host");
}

}  // namespace quill
