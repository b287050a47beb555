#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/async/event_loop.h"
#include "base/async/task.h"
#include "base/utils/file_queue.h"
#include "base/utils/observable.h"
#include "core/app/completion_index.h"
#include "core/config/history_store.h"
#include "core/notifications/save_tracker.h"

namespace quill {

// The browsing history in memory: the entries in file order, the completion order and index
// built from them, and the debounced save. Listeners hear of every change the screen shows.
class HistoryModel : public Observable {
 public:
  HistoryModel(EventLoop& loop, FileQueue& files, SaveTracker& saves, Milliseconds saveDelay);
  HistoryModel(const HistoryModel&) = delete;
  HistoryModel& operator=(const HistoryModel&) = delete;

  // Reads the file once at start-up; the worker parses, trims and indexes it, since a large
  // history takes frames to do so. A clear that happens while it reads wins: what was read is
  // dropped, and saving works from then on either way. Visits before it completes count on top
  // of the file's, and completion meanwhile offers what is there so far.
  Task<void> load(std::int64_t maxEntries);
  // Counts a visit by the profile to the URL's history key; blank keys, "about:blank", the
  // browser's own pages and overlong addresses are not recorded. The longest addresses go when the
  // history outgrows its file's budget.
  void recordVisit(const std::string& url, std::int64_t nowMs, std::int64_t maxEntries,
                   std::int64_t profileId);
  // Keeps the page's title with the URL's entry (none: the visit was not recorded).
  void recordTitle(const std::string& url, std::string_view title);
  // Removes the least recently visited entries beyond the limit and saves when any went.
  void enforceLimit(std::int64_t maxEntries);
  // Empties the history, drops a pending save and deletes the file.
  Task<void> clear();
  // Forgets the profile's visits: entries no other profile visited go. Entries of every profile
  // (from files of before) stay for the others, `allProfileIds`.
  void clearProfile(std::int64_t profileId, const std::vector<std::int64_t>& allProfileIds);
  // Forgets the profile's visits to the addresses (without a profile: everyone's); an entry other
  // profiles visited too stays for them. Answers how many addresses the profile lost.
  std::size_t removeVisits(const std::vector<std::string>& urls,
                           std::optional<std::int64_t> profileId);
  // The profiles are gone: entries only they visited go.
  void forgetRemovedProfiles(const std::vector<std::int64_t>& removedProfileIds);
  // Writes a pending or failed save now (when quitting).
  Task<void> flush();
  // Drops a pending save and the entries; nothing is written afterwards.
  void dispose();

  const HistoryData& entries() const { return entries_; }
  // Kept in step with each visit; rebuilt when first asked for after a change of many entries.
  const CompletionIndex& completionIndex() const;

 private:
  struct Visit {
    std::string url;
    std::int64_t nowMs = 0;
    std::int64_t maxEntries = 0;
    std::int64_t profileId = 0;
  };
  void changed();
  void changedMany();
  void scheduleSave();
  Task<void> writeNow();
  void rebuildIndexIfStale() const;
  static void logDroppedForSize(const std::vector<HistoryEntry>& dropped);

  EventLoop& loop_;
  FileQueue& files_;
  SaveTracker& saves_;
  Milliseconds saveDelay_;
  HistoryData entries_;
  mutable CompletionIndex completionIndex_;
  mutable bool indexStale_ = false;
  // Visits before the file was read, counted again on top of it.
  std::vector<Visit> visitsBeforeLoad_;
  std::unique_ptr<Timer> saveTimer_;
  bool loaded_ = false;
  // Applied to the file's entries when they arrive.
  std::vector<std::function<void()>> afterLoad_;
  bool pendingSave_ = false;
  bool disposed_ = false;
  // A page may navigate to one giant address after another: one line says so.
  bool overlongVisitLogged_ = false;
  // Counts clears, so that a load can tell whether one happened while it read.
  std::uint64_t clears_ = 0;
};

}  // namespace quill
