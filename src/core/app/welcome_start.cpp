/*
 * Turns what is typed on the welcome screen into a URL and opens it in the chosen profile. The
 * choice is checked against the configuration at each use, not when it is made.
 */
#include "core/app/welcome_start.h"

#include "base/utils/text.h"
#include "base/utils/url_utils.h"
#include "core/config/profile_display.h"

namespace quill {

WelcomeStart::WelcomeStart(const AppConfig& config, BrowserController& controller)
    : config_(config), controller_(controller) {}

void WelcomeStart::chooseProfile(std::int64_t profileId) {
  chosen_ = profileId;
}

std::int64_t WelcomeStart::chosenProfile() const {
  // A stale id is passed over but not cleared, so it counts again if a profile with that id
  // returns.
  if (chosen_ && findProfile(config_.profiles, *chosen_)) return *chosen_;
  return config_.defaultProfile().id;
}

std::optional<std::string> WelcomeStart::urlFor(const std::string& typed) const {
  const std::string text(trimWhitespace(typed));
  if (text.empty()) return std::nullopt;
  return classifyInput(text).isUrl ? normalizeUrl(text) : buildSearchUrl(text, config_.search.url);
}

Task<void> WelcomeStart::open(std::string typed) {
  // Named first: GCC 12 destroys a temporary made inside a co_await expression twice.
  std::optional<std::string> url = urlFor(typed);
  const std::int64_t profile = chosenProfile();
  co_await controller_.openTile(std::move(url), profile);
}

}  // namespace quill
