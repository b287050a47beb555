#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/async/event_loop.h"
#include "base/async/task.h"
#include "base/utils/observable.h"

namespace quill {

// The kinds of data the program keeps in files, as the save notice names them.
enum class SavedData {
  session,
  history,
  settings,
  downloads,
  sitePermissions,
  siteZoom,
  tileStates,
  bookmarks
};

// "the browsing history": what the user reads in the notice.
std::string savedDataName(SavedData data);

struct SaveFailure {
  SavedData data = SavedData::session;
  std::string reason;
  bool operator==(const SaveFailure&) const = default;
  auto operator<=>(const SaveFailure&) const = default;
};

// Follows every save of every file: a failed save is logged ("Saving the history failed: ..."),
// again only when the failure changes, and once when the file saves again;
// its data stays in memory with its owner, and the newest save of that file is tried again on
// a timer until one succeeds (a later change tries at once, by starting a save itself). Listeners
// hear when the set of failing data or their reasons change, so that the window says once what
// could not be saved and why, and stops saying it when the saves work again.
class SaveTracker : public Observable {
 public:
  // Often enough to save soon after the user frees space, rarely enough not to flood the log.
  static constexpr Milliseconds kRetryInterval{30'000};

  using Save = std::function<Task<void>()>;

  explicit SaveTracker(EventLoop& loop, Milliseconds retryInterval = kRetryInterval);
  SaveTracker(const SaveTracker&) = delete;
  SaveTracker& operator=(const SaveTracker&) = delete;

  // Starts `save` of the file without waiting. `save` must write what its owner holds when it is
  // called, since a retry calls it again later.
  void start(SavedData data, std::string file, Save save);
  // As start(), awaited; never throws (the failure is logged and noted as for start()).
  Task<void> run(SavedData data, std::string file, Save save);
  // Counts the attempts so far, so that retryFailing() can pass over files tried since.
  std::uint64_t attemptMark() const { return attempts_; }
  // Runs the newest save of each failing file not tried since the mark once more now, awaited
  // (when quitting).
  Task<void> retryFailing(std::uint64_t notTriedSince = 0);
  // The file was deleted on purpose: a failure to save it no longer counts.
  void forget(const std::string& file);
  // Stops retrying; nothing is saved afterwards.
  void dispose();

  bool isFailing(const std::string& file) const;
  // One entry per kind of data that fails, with the reason of its newest failure.
  std::vector<SaveFailure> failures() const;
  // What the window shows: which data could not be saved and why; empty while everything saves
  // or after the user closed the notice, until other data fails or the reason changes.
  std::string notice() const;
  void dismissNotice();

 private:
  struct FileSaves {
    SavedData data = SavedData::session;
    Save newest;
    std::string failureReason;  // empty: the last save worked
    std::string loggedFailure;  // the log line of the failure, until a save works
    std::unique_ptr<Timer> retry;
    std::uint64_t lastAttempt = 0;
  };
  Task<void> attempt(std::string file);
  void succeeded(const std::string& file);
  void failed(const std::string& file, std::exception_ptr failure, const std::string& logLine);
  void failuresMayHaveChanged();

  EventLoop& loop_;
  Milliseconds retryInterval_;
  std::map<std::string, FileSaves> files_;
  std::vector<SaveFailure> shownFailures_;
  std::set<SaveFailure> dismissed_;
  std::uint64_t attempts_ = 0;
  bool disposed_ = false;
  // An attempt ending after the tracker is gone must not touch it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quill
