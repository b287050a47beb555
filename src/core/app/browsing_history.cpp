/*
 * Applies the current settings to the shared history model: how many entries it keeps, whose
 * visits enter it and whose addresses a tile is offered. Visits and titles pass the pause callback
 * and the private-profile test before they reach the model. The settings are read anew at each
 * call, so configChanged() must run only once the referenced configuration holds the new values.
 */
#include "core/app/browsing_history.h"

#include <algorithm>

namespace quill {
namespace {

constexpr std::size_t kSuggestionCount = 8;

}  // namespace

BrowsingHistory::BrowsingHistory(const AppConfig& config, EventLoop& loop, HistoryModel& model,
                                 const TileManager& tiles, std::function<bool()> recordingPaused)
    : config_(config),
      loop_(loop),
      model_(model),
      tiles_(tiles),
      recordingPaused_(std::move(recordingPaused)) {}

Task<void> BrowsingHistory::load() {
  co_await model_.load(config_.history.maxEntries);
}

void BrowsingHistory::configChanged(const AppConfig& before) {
  std::vector<std::int64_t> removedProfiles;
  // Profiles are matched by id, so a relabelled one is kept: with 1, 2, 3 before and 1, 3 now,
  // only 2 is removed.
  for (const ProfileConfig& profile : before.profiles) {
    const bool kept = std::any_of(config_.profiles.begin(), config_.profiles.end(),
                                  [&](const ProfileConfig& now) { return now.id == profile.id; });
    if (!kept) removedProfiles.push_back(profile.id);
  }
  model_.forgetRemovedProfiles(removedProfiles);
  // Runs after the forgetting, so that the limit is applied to what is left.
  model_.enforceLimit(config_.history.maxEntries);
}

// Without a callback recording is never paused; that is tested first because calling an empty
// std::function throws.
void BrowsingHistory::recordVisit(const std::string& url, std::int64_t profileId) {
  // Visits arriving while all data is cleared would bring a history back.
  if (recordingPaused_ && recordingPaused_()) return;
  if (config_.isPrivateProfile(profileId)) return;
  model_.recordVisit(url, loop_.nowMs(), config_.history.maxEntries, profileId);
}

void BrowsingHistory::recordTitle(const std::string& url, std::string_view title,
                                  std::int64_t profileId) {
  if (recordingPaused_ && recordingPaused_()) return;
  if (config_.isPrivateProfile(profileId)) return;
  model_.recordTitle(url, title);
}

Task<void> BrowsingHistory::clear(std::optional<std::int64_t> profileId) {
  if (!profileId) {
    co_await model_.clear();
    co_return;
  }
  std::vector<std::int64_t> everyone;
  for (const ProfileConfig& profile : config_.profiles) everyone.push_back(profile.id);
  model_.clearProfile(*profileId, everyone);
}

std::vector<std::string> BrowsingHistory::suggestionsFor(const std::string& tileId,
                                                         std::string_view text) const {
  std::optional<std::int64_t> profile;
  // With sharing off, the tile's own profile becomes the filter; left empty, `profile` filters
  // nothing.
  if (!config_.history.shareAcrossProfiles) {
    if (const TilePtr tile = tiles_.findTile(tileId)) profile = tile->profileId;
  }
  return model_.completionIndex().suggestions(text, kSuggestionCount, profile);
}

}  // namespace quill
