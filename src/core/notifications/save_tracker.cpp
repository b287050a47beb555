/*
 * Runs saves and keeps, under each file's name, the newest save function with the state of its
 * last failure. start(), run(), the retry timer and retryFailing() all go through attempt(), which
 * ends in succeeded() or failed(). Both of those rebuild the list of failures and notify listeners
 * if it differs from the list last announced. The notice is built from that announced list, less
 * what the user has dismissed as a whole.
 */
#include "core/notifications/save_tracker.h"

#include <glib/gi18n.h>
#include <algorithm>

#include "base/async/run_without_waiting.h"
#include "base/utils/debug_log.h"
#include "base/utils/text_with.h"
#include "core/notifications/save_failure_reason.h"

namespace quill {
namespace {

// "Saving the history": what the log line says was being done.
std::string savingDescription(SavedData data) {
  switch (data) {
    case SavedData::session:
      return "Saving the session";
    case SavedData::history:
      return "Saving the history";
    case SavedData::settings:
      return "Saving the settings";
    case SavedData::downloads:
      return "Saving the downloads list";
    case SavedData::sitePermissions:
      return "Saving the site permissions";
    case SavedData::siteZoom:
      return "Saving the sites' zoom levels";
    case SavedData::tileStates:
      return "Saving a tile's back and forward list";
    case SavedData::bookmarks:
      return "Saving the bookmarks";
  }
  return "Saving";
}

std::string joinedNames(const std::vector<std::string>& names) {
  std::string text;
  // Two names give "a and b", three give "a, b and c": only the last index has i + 1 equal to the
  // size.
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Translators: joins the last two of the things that could not be saved.
    if (i > 0) text += i + 1 == names.size() ? _(" and ") : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace

std::string savedDataName(SavedData data) {
  switch (data) {
    case SavedData::session:
      return _("the open tiles");
    case SavedData::history:
      return _("the browsing history");
    case SavedData::settings:
      return _("the settings");
    case SavedData::downloads:
      return _("the downloads list");
    case SavedData::sitePermissions:
      return _("the site permissions");
    case SavedData::siteZoom:
      return _("the sites' zoom levels");
    case SavedData::tileStates:
      return _("the tiles' Back and Forward history");
    case SavedData::bookmarks:
      return _("the bookmarks");
  }
  return _("some data");
}

SaveTracker::SaveTracker(EventLoop& loop, Milliseconds retryInterval)
    : loop_(loop), retryInterval_(retryInterval) {}

void SaveTracker::start(SavedData data, std::string file, Save save) {
  if (disposed_) return;
  // Creates the entry on a file's first save. For a file that is failing, the reason, the logged
  // line and the retry timer stay as they are, so the notice remains until an attempt succeeds.
  FileSaves& saves = files_[file];
  saves.data = data;
  saves.newest = std::move(save);
  runWithoutWaiting(attempt(std::move(file)), savingDescription(data));
}

Task<void> SaveTracker::run(SavedData data, std::string file, Save save) {
  if (disposed_) co_return;
  FileSaves& saves = files_[file];
  saves.data = data;
  saves.newest = std::move(save);
  Task<void> attempting = attempt(std::move(file));
  co_await attempting;
}

Task<void> SaveTracker::retryFailing(std::uint64_t notTriedSince) {
  // Names are collected first because forget() may erase the entry a loop over files_ stands on
  // while an attempt is awaited.
  std::vector<std::string> failing;
  for (const auto& [file, saves] : files_) {
    // With a mark of 7, a failing file last tried as attempt 7 is tried again, and one tried as
    // attempt 8 is passed over.
    if (!saves.failureReason.empty() && saves.lastAttempt <= notTriedSince) failing.push_back(file);
  }
  for (const std::string& file : failing) {
    Task<void> attempting = attempt(file);
    co_await attempting;
  }
}

Task<void> SaveTracker::attempt(std::string file) {
  auto it = files_.find(file);
  if (disposed_ || it == files_.end()) co_return;
  it->second.lastAttempt = ++attempts_;
  // Copied, since a newer save may replace the entry's function, or forget() erase the entry,
  // while this one is awaited.
  const Save save = it->second.newest;
  const SavedData data = it->second.data;
  const std::weak_ptr<bool> alive = alive_;
  std::exception_ptr failure;
  std::string logLine;
  try {
    Task<void> saving = save();
    co_await saving;
  } catch (...) {
    failure = std::current_exception();
    logLine = describeCurrentFailure(savingDescription(data));
  }
  // The weak pointer is tested first: once it has expired the tracker is gone and disposed_ may
  // not be read. A failure is still logged, from locals alone.
  if (alive.expired() || disposed_) {
    if (failure) debugLog(logLine);
    co_return;
  }
  if (failure) {
    failed(file, failure, logLine);
  } else {
    succeeded(file);
  }
}

void SaveTracker::succeeded(const std::string& file) {
  auto it = files_.find(file);
  if (it == files_.end()) return;
  if (!it->second.loggedFailure.empty())
    debugLog(savingDescription(it->second.data) + " works again");
  it->second.loggedFailure.clear();
  it->second.failureReason.clear();
  it->second.retry.reset();
  failuresMayHaveChanged();
}

void SaveTracker::failed(const std::string& file, std::exception_ptr failure,
                         const std::string& logLine) {
  // forget() may have dropped the file during the save. The failure is then logged but leaves no
  // reason and starts no retry.
  auto it = files_.find(file);
  if (it == files_.end()) {
    debugLog(logLine);
    return;
  }
  // A retry failing as the one before would only repeat the line every interval.
  if (logLine != it->second.loggedFailure) debugLog(logLine);
  it->second.loggedFailure = logLine;
  it->second.failureReason = plainSaveFailureReason(failure);
  // A timer still running is kept, so a burst of failing saves does not keep pushing the retry
  // back. The callback holds the file's name and not the save, so attempt() takes whichever save
  // is newest when it fires.
  if (!it->second.retry || !it->second.retry->isActive()) {
    const SavedData data = it->second.data;
    it->second.retry = loop_.startTimer(retryInterval_, [this, file, data] {
      runWithoutWaiting(attempt(file), savingDescription(data));
    });
  }
  failuresMayHaveChanged();
}

void SaveTracker::forget(const std::string& file) {
  if (files_.erase(file) > 0) failuresMayHaveChanged();
}

void SaveTracker::dispose() {
  disposed_ = true;
  files_.clear();
}

bool SaveTracker::isFailing(const std::string& file) const {
  auto it = files_.find(file);
  return it != files_.end() && !it->second.failureReason.empty();
}

std::vector<SaveFailure> SaveTracker::failures() const {
  std::vector<SaveFailure> list;
  for (const auto& entry : files_) {
    const auto& saves = entry.second;
    if (saves.failureReason.empty()) continue;
    // One entry per kind: where several files of a kind fail, the first in file name order
    // supplies the reason.
    const bool known = std::any_of(list.begin(), list.end(), [&](const SaveFailure& failure) {
      return failure.data == saves.data;
    });
    if (!known) list.push_back({saves.data, saves.failureReason});
  }
  // A fixed order lets failuresMayHaveChanged() compare two lists without regard to the file names
  // behind them.
  std::sort(list.begin(), list.end());
  return list;
}

std::string SaveTracker::notice() const {
  // Also true for an empty list, so front() below has an element to return. One failure not yet
  // dismissed brings back the whole list, dismissed ones included.
  const bool allDismissed =
      std::all_of(shownFailures_.begin(), shownFailures_.end(),
                  [&](const SaveFailure& failure) { return dismissed_.count(failure) > 0; });
  if (allDismissed) return "";
  const std::string& firstReason = shownFailures_.front().reason;
  const bool oneReason =
      std::all_of(shownFailures_.begin(), shownFailures_.end(),
                  [&](const SaveFailure& failure) { return failure.reason == firstReason; });
  std::vector<std::string> names;
  for (const SaveFailure& failure : shownFailures_) {
    // The reasons are kept in English and shown in the user's language.
    names.push_back(oneReason
                        ? savedDataName(failure.data)
                        : savedDataName(failure.data) + " (" + _(failure.reason.c_str()) + ")");
  }
  const std::string what = joinedNames(names);
  return oneReason
             ? textWith(_("Quill Browser could not save %s: %s. Quill Browser will try again."),
                        what, _(firstReason.c_str()))
             : textWith(_("Quill Browser could not save %s. Quill Browser will try again."), what);
}

void SaveTracker::dismissNotice() {
  if (shownFailures_.empty()) return;
  // Kind and reason are dismissed together: after "the disk is full" is dismissed for the history,
  // "the disk is read-only" for the history shows the notice again.
  dismissed_.insert(shownFailures_.begin(), shownFailures_.end());
  notifyListeners();
}

void SaveTracker::failuresMayHaveChanged() {
  std::vector<SaveFailure> current = failures();
  if (current == shownFailures_) return;
  shownFailures_ = std::move(current);
  // Dismissals last until nothing fails any more; after that, the same failure is shown afresh.
  if (shownFailures_.empty()) dismissed_.clear();
  notifyListeners();
}

}  // namespace quill
