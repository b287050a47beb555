#include "core/app/history_model.h"

#include <algorithm>
#include <utility>

#include "core/config/stored_url_limit.h"

namespace quill {
namespace {

constexpr const char* kBlankUrl = "about:blank";

}  // namespace

HistoryModel::HistoryModel(EventLoop& loop, FileQueue& files, Milliseconds saveDelay)
    : loop_(loop), files_(files), saveDelay_(saveDelay) {}

Task<void> HistoryModel::load(std::int64_t maxEntries) {
  const std::uint64_t clearsBefore = clears_;
  HistoryData loaded = co_await loadHistory(files_);
  if (disposed_) co_return;
  loaded_ = true;
  if (clears_ != clearsBefore) {
    // The file was deleted after it was read; visits since the clear are all there is.
    if (!entries_.empty()) scheduleSave();
    co_return;
  }
  entries_ = std::move(loaded);
  pendingSave_ = enforceHistoryLimit(entries_, maxEntries);
  // Profiles cleared or removed while the file was read.
  for (const auto& action : std::exchange(afterLoad_, {})) action();
  changed();
  if (pendingSave_) scheduleSave();
}

void HistoryModel::recordVisit(const std::string& url, std::int64_t nowMs, std::int64_t maxEntries,
                               std::int64_t profileId) {
  if (url.size() > kMaxStoredUrlLength) return;
  const std::string key = normalizeHistoryUrl(url);
  if (key.empty() || key == kBlankUrl) return;
  if (HistoryEntry* existing = entries_.find(key)) {
    existing->count += 1;
    existing->lastVisited = nowMs;
    existing->addProfile(profileId);
  } else {
    entries_.put({key, 1, nowMs, std::vector<std::int64_t>{profileId}});
  }
  enforceHistoryLimit(entries_, maxEntries);
  changed();
  scheduleSave();
}

void HistoryModel::enforceLimit(std::int64_t maxEntries) {
  if (!enforceHistoryLimit(entries_, maxEntries)) return;
  changed();
  scheduleSave();
}

Task<void> HistoryModel::clear() {
  ++clears_;
  saveTimer_.reset();
  entries_.clear();
  changed();
  co_await clearHistory(files_);
}

void HistoryModel::clearProfile(std::int64_t profileId,
                                const std::vector<std::int64_t>& allProfileIds) {
  auto forget = [this, profileId, allProfileIds] {
    std::vector<std::int64_t> everyone = allProfileIds;
    std::sort(everyone.begin(), everyone.end());
    bool changedAny = false;
    for (const HistoryEntry& entry : entries_.entries()) {
      if (entry.profiles) continue;
      HistoryEntry explicitVisitors = entry;
      explicitVisitors.profiles = everyone;
      entries_.put(std::move(explicitVisitors));
      changedAny = true;
    }
    return forgetProfiles(entries_, {profileId}) || changedAny;
  };
  if (!loaded_) {
    afterLoad_.push_back([this, forget] { pendingSave_ = forget() || pendingSave_; });
    return;
  }
  if (!forget()) return;
  changed();
  scheduleSave();
}

void HistoryModel::forgetRemovedProfiles(const std::vector<std::int64_t>& removedProfileIds) {
  if (removedProfileIds.empty()) return;
  if (!loaded_) {
    afterLoad_.push_back([this, removedProfileIds] {
      pendingSave_ = forgetProfiles(entries_, removedProfileIds) || pendingSave_;
    });
    return;
  }
  if (!forgetProfiles(entries_, removedProfileIds)) return;
  changed();
  scheduleSave();
}

void HistoryModel::dispose() {
  disposed_ = true;
  saveTimer_.reset();
  entries_.clear();
  orderStale_ = true;
}

const std::vector<HistoryEntry>& HistoryModel::sorted() const {
  resortIfStale();
  return sorted_;
}

const CompletionIndex& HistoryModel::completionIndex() const {
  resortIfStale();
  return completionIndex_;
}

void HistoryModel::changed() {
  orderStale_ = true;
  notifyListeners();
}

void HistoryModel::scheduleSave() {
  // Before the start-up load has completed, a save would replace the file with a stub.
  if (!loaded_ || disposed_) return;
  saveTimer_ = loop_.startTimer(saveDelay_, [this] {
    saveTimer_.reset();
    Task<void> saving = saveHistory(files_, entries_);
    (void)saving;  // started without waiting; a failed write is not retried
  });
}

void HistoryModel::resortIfStale() const {
  if (!orderStale_) return;
  sorted_ = buildSortedHistoryEntries(entries_);
  completionIndex_.rebuild(sorted_);
  orderStale_ = false;
}

}  // namespace quill
