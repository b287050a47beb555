/*
 * Keeps the history entries, the completion index and the file on disk in step. A single visit
 * updates entries and index together, while a change of many entries only marks the index stale
 * until completionIndex() is next asked for. Either way listeners are told and a save timer is
 * restarted, which hands writeNow() to the save tracker. Until load() has finished, visits count
 * at once but are also queued, profile removals wait as actions, and no save is scheduled. load()
 * then swaps in the file's entries and replays the actions before the visits.
 */
#include "core/app/history_model.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/utils/debug_log.h"
#include "base/utils/url_utils.h"
#include "core/config/stored_url_limit.h"
#include "core/config/unreadable_file.h"
#include "core/tiles/tile_info.h"

namespace quill {
namespace {

// Visits before the history file has been read that count on top of it; later ones do not.
constexpr std::size_t kMaxVisitsBeforeLoad = 1000;

}  // namespace

HistoryModel::HistoryModel(EventLoop& loop, FileQueue& files, SaveTracker& saves,
                           Milliseconds saveDelay)
    : loop_(loop), files_(files), saves_(saves), saveDelay_(saveDelay) {}

Task<void> HistoryModel::load(std::int64_t maxEntries) {
  // Compared again after each wait below: clear() can run while this coroutine is suspended, and a
  // changed count means that what was read is obsolete.
  const std::uint64_t clearsBefore = clears_;
  struct Prepared {
    HistoryData entries;
    CompletionIndex index;
    std::vector<HistoryEntry> unstorable;
    std::vector<HistoryEntry> overBudget;
    bool trimmed = false;
    std::string problem;
  };
  // Shared by the coroutine and the callback, so the results live as long as either of them needs
  // them.
  auto prepared = std::make_shared<Prepared>();
  std::function<void(std::optional<std::string>)> prepare =
      [prepared, maxEntries](std::optional<std::string> text) {
        prepared->entries = parseHistoryText(text, &prepared->problem);
        // A file of an earlier version may hold what is no longer kept.
        prepared->unstorable = dropUnstorableEntries(prepared->entries);
        // Unstorable entries are gone by now, so they take up no places within maxEntries.
        prepared->trimmed = enforceHistoryLimit(prepared->entries, maxEntries);
        prepared->overBudget = dropLargestBeyond(prepared->entries);
        prepared->trimmed =
            prepared->trimmed || !prepared->unstorable.empty() || !prepared->overBudget.empty();
        // Built last, from the entries that survived all three reductions.
        prepared->index.rebuild(buildSortedHistoryEntries(prepared->entries));
      };
  co_await readHistoryThen(files_, std::move(prepare));
  // Before the first save can replace it.
  if (!prepared->problem.empty() && clears_ == clearsBefore)
    co_await keepUnreadableFile(files_, "[History]", historyPath(), prepared->problem);
  // dispose() may have run during the waits; its emptied state must not be filled again.
  if (disposed_) co_return;
  if (!prepared->unstorable.empty())
    debugLog("[History] Left out " + std::to_string(prepared->unstorable.size()) +
             " entries of the file: addresses of the browser's own pages, or over " +
             std::to_string(kMaxHistoryUrlLength) + " bytes");
  logDroppedForSize(prepared->overBudget);
  // Set before the replay below, so that recordVisit() does not queue the same visits again and
  // scheduleSave() takes effect.
  loaded_ = true;
  std::vector<Visit> visits = std::exchange(visitsBeforeLoad_, {});
  if (clears_ != clearsBefore) {
    // The file was deleted after it was read; visits since the clear are all there is.
    if (!entries_.empty()) scheduleSave();
    // The queued visits are not replayed here: entries_ already counts them.
    co_return;
  }
  // Replaces the counts made during the read as well, and the replay restores them. With 5 visits
  // in the file and 2 made meanwhile, the entry shows 2 before this line, 5 after it and 7 after
  // the replay.
  entries_ = std::move(prepared->entries);
  completionIndex_ = std::move(prepared->index);
  indexStale_ = false;
  // Whatever was left out of the file's entries is still on disk until a save rewrites it, even
  // when no visit follows.
  pendingSave_ = prepared->trimmed;
  // Profiles cleared or removed while the file was read.
  const std::vector<std::function<void()>> afterLoad = std::exchange(afterLoad_, {});
  for (const auto& action : afterLoad) action();
  // The actions change entries without telling the index. Once it is stale, the replayed visits
  // skip their index updates and the next request rebuilds it.
  if (!afterLoad.empty()) indexStale_ = true;
  for (const Visit& visit : visits)
    recordVisit(visit.url, visit.nowMs, visit.maxEntries, visit.profileId);
  changed();
  if (pendingSave_) scheduleSave();
}

void HistoryModel::recordVisit(const std::string& url, std::int64_t nowMs, std::int64_t maxEntries,
                               std::int64_t profileId) {
  // Tested before normalizing, so that a giant address costs no further work, and again on the
  // key, whose length may differ.
  if (url.size() > kMaxHistoryUrlLength) {
    if (!overlongVisitLogged_)
      debugLog("[History] Not recording an address of " + std::to_string(url.size()) +
               " bytes: addresses over " + std::to_string(kMaxHistoryUrlLength) +
               " bytes are not kept (further ones are not logged)");
    overlongVisitLogged_ = true;
    return;
  }
  const std::string key = normalizeHistoryUrl(url);
  if (key.empty() || key == kBlankUrl || key.size() > kMaxHistoryUrlLength ||
      isInternalAddress(key))
    return;
  // Bounded: a page that navigates in a loop while the file is read must not grow the list.
  if (!loaded_ && visitsBeforeLoad_.size() < kMaxVisitsBeforeLoad)
    visitsBeforeLoad_.push_back({url, nowMs, maxEntries, profileId});
  // The index needs the entry as it was, to replace it with the new state; it stays empty for a
  // first visit.
  std::optional<HistoryEntry> before;
  if (HistoryEntry* existing = entries_.find(key)) {
    before = *existing;
    existing->count += 1;
    existing->lastVisited = nowMs;
    existing->addProfile(profileId);
  } else {
    entries_.put({key, 1, nowMs, std::vector<std::int64_t>{profileId}});
  }
  // Must come before the trimming below, which may remove this very entry and leave find() with
  // nothing to dereference.
  if (!indexStale_) completionIndex_.update(before, *entries_.find(key));
  for (const HistoryEntry& removed : trimHistory(entries_, maxEntries)) {
    if (!indexStale_) completionIndex_.update(removed, std::nullopt);
  }
  const std::vector<HistoryEntry> overBudget = dropLargestBeyond(entries_);
  for (const HistoryEntry& removed : overBudget) {
    if (!indexStale_) completionIndex_.update(removed, std::nullopt);
  }
  logDroppedForSize(overBudget);
  changed();
  scheduleSave();
}

void HistoryModel::recordTitle(const std::string& url, std::string_view title) {
  if (url.size() > kMaxHistoryUrlLength) return;
  if (!entries_.setTitle(normalizeHistoryUrl(url), title)) return;
  changed();
  scheduleSave();
}

void HistoryModel::enforceLimit(std::int64_t maxEntries) {
  if (!enforceHistoryLimit(entries_, maxEntries)) return;
  changedMany();
  scheduleSave();
}

Task<void> HistoryModel::clear() {
  ++clears_;
  saveTimer_.reset();
  entries_.clear();
  visitsBeforeLoad_.clear();
  changedMany();
  saves_.forget(historyPath());
  co_await clearHistory(files_);
}

// Addresses are looked up as given, without normalizing, so they must be the keys the entries
// carry. One given twice counts once, since by then its entry is gone or no longer names the
// profile.
std::size_t HistoryModel::removeVisits(const std::vector<std::string>& urls,
                                       std::optional<std::int64_t> profileId) {
  std::size_t removed = 0;
  for (const std::string& url : urls) {
    HistoryEntry* entry = entries_.find(url);
    if (!entry || (profileId && !entry->visitedBy(*profileId))) continue;
    ++removed;
    // Clearing profile 1 from an entry of profiles 1 and 2 leaves it with 2 alone; an entry of
    // only profile 1 is removed.
    if (profileId && entry->profiles && entry->profiles->size() > 1) {
      HistoryEntry kept = *entry;
      std::erase(*kept.profiles, *profileId);
      entries_.put(std::move(kept));
    } else {
      entries_.remove(url);
    }
  }
  if (removed == 0) return 0;
  changedMany();
  scheduleSave();
  return removed;
}

void HistoryModel::clearProfile(std::int64_t profileId,
                                const std::vector<std::int64_t>& allProfileIds) {
  // Captures copies of its arguments, because before the load it is stored and runs only once the
  // file's entries are in place.
  auto forget = [this, profileId, allProfileIds] {
    std::vector<std::int64_t> everyone = allProfileIds;
    std::sort(everyone.begin(), everyone.end());
    bool changedAny = false;
    for (const HistoryEntry& entry : entries_.entries()) {
      if (entry.profiles) continue;
      // An entry without a profile list belongs to everyone, so nobody can be taken out of it
      // until the list is written out. With profiles 3 and 1, clearing 3 turns it into 1, 3 and
      // then into 1.
      HistoryEntry explicitVisitors = entry;
      explicitVisitors.profiles = everyone;
      entries_.put(std::move(explicitVisitors));
      changedAny = true;
    }
    return forgetProfiles(entries_, {profileId}) || changedAny;
  };
  if (!loaded_) {
    // forget() stands first so that it runs even when a save is already pending. load() does the
    // notifying and saving afterwards.
    afterLoad_.push_back([this, forget] { pendingSave_ = forget() || pendingSave_; });
    return;
  }
  if (!forget()) return;
  changedMany();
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
  changedMany();
  scheduleSave();
}

Task<void> HistoryModel::flush() {
  if (!loaded_ || disposed_) co_return;
  // No timer and no failing save mean that nothing is waiting to be written.
  if (!saveTimer_ && !saves_.isFailing(historyPath())) co_return;
  if (saveTimer_) debugLog("[History] Saving the visits still waiting for their save delay");
  saveTimer_.reset();
  Task<void> saving = saves_.run(SavedData::history, historyPath(), [this] { return writeNow(); });
  co_await saving;
}

void HistoryModel::dispose() {
  disposed_ = true;
  saveTimer_.reset();
  entries_.clear();
  visitsBeforeLoad_.clear();
  // A later request then rebuilds from the emptied entries instead of offering old completions.
  indexStale_ = true;
}

const CompletionIndex& HistoryModel::completionIndex() const {
  rebuildIndexIfStale();
  return completionIndex_;
}

void HistoryModel::changed() {
  notifyListeners();
}

void HistoryModel::changedMany() {
  indexStale_ = true;
  notifyListeners();
}

void HistoryModel::scheduleSave() {
  // Before the start-up load has completed, a save would replace the file with a stub.
  if (!loaded_ || disposed_) return;
  // Replacing the timer restarts the wait, so a burst of visits leads to one save, saveDelay_
  // after the last of them.
  saveTimer_ = loop_.startTimer(saveDelay_, [this] {
    saveTimer_.reset();
    saves_.start(SavedData::history, historyPath(), [this] { return writeNow(); });
  });
}

// Each retry writes the entries of its own moment: visits made while the disk was full are
// saved once there is room.
Task<void> HistoryModel::writeNow() {
  // After dispose() the entries are empty, and a late retry would overwrite the file with nothing.
  if (disposed_) co_return;
  co_await saveHistory(files_, entries_);
}

void HistoryModel::logDroppedForSize(const std::vector<HistoryEntry>& dropped) {
  if (dropped.empty()) return;
  std::size_t bytes = 0;
  for (const HistoryEntry& entry : dropped) bytes += entry.url.size();
  debugLog("[History] Left out the " + std::to_string(dropped.size()) + " longest addresses (" +
           std::to_string(bytes) + " bytes) to keep the file under " +
           std::to_string(kMaxHistoryFileBytes / (1024 * 1024)) + " MiB");
}

// Runs from a const getter, which is why the index and its flag are mutable; several large changes
// in a row cost one rebuild.
void HistoryModel::rebuildIndexIfStale() const {
  if (!indexStale_) return;
  completionIndex_.rebuild(buildSortedHistoryEntries(entries_));
  indexStale_ = false;
}

}  // namespace quill
