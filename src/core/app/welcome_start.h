#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/async/task.h"
#include "core/browser/browser_controller.h"
#include "core/config/app_config.h"

namespace quill {

// What the welcome screen offers a new user before any tile is open: an address or a search
// typed there, or a blank tile, opened in the profile chosen there (the first profile until
// another is chosen).
class WelcomeStart {
 public:
  WelcomeStart(const AppConfig& config, BrowserController& controller);

  void chooseProfile(std::int64_t profileId);
  // A profile that is no longer configured gives way to the first one.
  std::int64_t chosenProfile() const;
  // The text as the address field reads it: an address, else a search. Blank text opens a
  // blank tile.
  Task<void> open(std::string typed);
  // The URL the text opens, or nothing for blank text.
  std::optional<std::string> urlFor(const std::string& typed) const;

 private:
  const AppConfig& config_;
  BrowserController& controller_;
  std::optional<std::int64_t> chosen_;
};

}  // namespace quill
