/*
 * Takes each download from the host's start event to an entry in a saved list. A new download is
 * refused, saved at once, or parked until the user answers a question or picks a file; only when
 * saving is agreed does it enter records_, at the front, and startSaving gives the host a partial
 * path. Later host events find the record by id and move it to finished, failed or cancelled.
 * Changes reach listeners through changed(), which also writes the list when asked to. load() has
 * to run before anything is written, and flush() before dispose().
 */
#include "core/downloads/download_manager.h"

#include <glib.h>
#include <glib/gi18n.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/async/run_without_waiting.h"
#include "base/utils/debug_log.h"
#include "base/utils/files.h"
#include "base/utils/text.h"
#include "base/utils/url_utils.h"
#include "core/downloads/download_file_name.h"
#include "core/downloads/download_files.h"
#include "core/downloads/download_store.h"
#include "core/downloads/program_content.h"

namespace quill {
namespace {

// What a page controls is kept to sizes a list can show.
constexpr std::size_t kMaxUrlBytes = 64 * 1024;
constexpr std::size_t kMaxMessageCodePoints = 200;
// N_ only marks the text for translators; load() translates it with _() when it stores it in a
// record.
constexpr const char* kInterruptedMessage = N_("Interrupted when Quill closed");

}  // namespace

DownloadManager::DownloadManager(EventLoop& loop, WebViewHost& host, TileManager& tiles,
                                 FileQueue& files, SaveTracker& saves, DownloadDesktop desktop,
                                 std::function<std::string()> directory)
    : loop_(loop),
      host_(host),
      tiles_(tiles),
      files_(files),
      saves_(saves),
      desktop_(std::move(desktop)),
      directory_(directory ? std::move(directory)
                           : std::function<std::string()>(downloadDirectory)) {
  // The host's events drive the records; the navigation and tile listeners below only take back
  // questions that no longer fit their tile.
  events_ =
      host_.downloadEvents().listen([this](const DownloadEvent& event) { handleEvent(event); });
  navigations_ = host_.navigationEvents().listen(
      [this](const NavigationEvent& event) { withdrawQuestionOnOtherSite(event); });
  tileListener_ = tiles_.addListener([this] { refuseQuestionsOfClosedTiles(); });
}

DownloadManager::~DownloadManager() {
  dispose();
}

// May be called more than once, and the destructor calls it too. Afterwards host events, a late
// file choice and writes of the list do nothing.
void DownloadManager::dispose() {
  if (disposed_) return;
  disposed_ = true;
  *alive_ = false;
  events_.cancel();
  navigations_.cancel();
  if (tileListener_) tiles_.removeListener(*tileListener_);
  tileListener_.reset();
}

const DownloadRecord* DownloadManager::find(const std::string& id) const {
  auto it = std::find_if(records_.begin(), records_.end(),
                         [&](const DownloadRecord& record) { return record.id == id; });
  // Points into records_, so the pointer is good only until an entry is inserted or erased.
  return it == records_.end() ? nullptr : &*it;
}

DownloadRecord* DownloadManager::findMutable(const std::string& id) {
  return const_cast<DownloadRecord*>(find(id));
}

const DownloadQuestionState* DownloadManager::questionFor(const std::string& tileId) const {
  auto it = questions_.find(tileId);
  return it == questions_.end() ? nullptr : &it->second;
}

// ------------------------------------------------------------------------------ host events

void DownloadManager::handleEvent(const DownloadEvent& event) {
  if (disposed_) return;
  if (event.stage == DownloadStage::started) {
    handleStarted(event);
    return;
  }
  // A download refused before it got a record has none to update, so its later events stop here.
  DownloadRecord* record = findMutable(event.downloadId);
  if (!record) return;
  switch (event.stage) {
    case DownloadStage::started:
      break;
    case DownloadStage::progress:
      handleProgress(*record, event);
      break;
    case DownloadStage::finished:
      handleFinished(*record, event);
      break;
    case DownloadStage::failed:
      handleEnded(*record, DownloadState::failed,
                  displayableText(event.message, kMaxMessageCodePoints));
      break;
    case DownloadStage::cancelled:
      handleEnded(*record, DownloadState::cancelled, "");
      break;
  }
}

void DownloadManager::handleStarted(const DownloadEvent& event) {
  const std::string& id = event.downloadId;
  if (id.empty()) return;
  if (DownloadRecord* existing = findMutable(id)) {
    // A retry the user asked for: saved again without a question.
    if (existing->state == DownloadState::inProgress && existing->partialPath.empty())
      startSaving(*existing);
    else
      refuse(id);
    return;
  }
  // Questions and open file choices count as well, or a page could pile them up without reaching
  // the limit. With 30 under way, one question and one file choice the sum is 32, and the next
  // download is refused. A retry has returned above and is not counted.
  const std::size_t active =
      questions_.size() + choosing_.size() +
      static_cast<std::size_t>(std::count_if(
          records_.begin(), records_.end(),
          [](const DownloadRecord& record) { return record.state == DownloadState::inProgress; }));
  if (active >= kMaxActiveDownloads) {
    debugLog("[Downloads] Refused a download: too many at once");
    refuse(id);
    return;
  }

  DownloadRecord record;
  record.id = id;
  record.url = truncatedUtf8(event.url, kMaxUrlBytes);
  record.profileId = event.profileId.value_or(ProfileId()).number();
  record.tileId = event.tileId;
  std::string suggested = event.suggestedName;
  // The URL's last segment stands in for a missing or blank name; either one goes through
  // sanitizing.
  if (trimWhitespace(suggested).empty()) suggested = fileNameFromUrl(record.url);
  record.fileName = sanitizeDownloadFileName(suggested);
  record.directory = directory_();
  // -1 means the size is not known, and other negative values are raised to it.
  record.totalBytes = std::max<std::int64_t>(-1, event.totalBytes.value_or(-1));
  record.startedAt = loop_.nowMs();

  // Without a file chooser the request goes on to the policy below, like a download that did not
  // ask for a place.
  if (event.askWhereToSave && desktop_.chooseSaveFile) {
    askWhereToSave(std::move(record));
    return;
  }
  const DownloadFacts facts{event.userGesture, record.fileName, event.mimeType, record.url,
                            event.pageUrl};
  const DownloadQuestion question = downloadQuestion(facts);
  if (question == DownloadQuestion::none) {
    insert(std::move(record));
    startSaving(records_.front());
    return;
  }
  // One question per tile: a page cannot queue up a pile of them.
  if (record.tileId.empty() || !tiles_.findTile(record.tileId) || questions_.count(record.tileId)) {
    debugLog("[Downloads] Refused a download that would need a question in tile " + record.tileId);
    refuse(id);
    return;
  }
  record.state = DownloadState::asking;
  // Copied first, because the record is moved away in the next statement.
  const std::string tileId = record.tileId;
  questions_[tileId] = DownloadQuestionState{std::move(record), question, event.pageUrl};
  // Not persisted: writeNow() writes records_ alone, and a waiting question is not in it.
  changed(false);
}

void DownloadManager::handleProgress(DownloadRecord& record, const DownloadEvent& event) {
  // Progress can still arrive after cancel() has ended the record, and must not change it.
  if (record.state != DownloadState::inProgress) return;
  record.receivedBytes = std::max<std::int64_t>(0, event.receivedBytes.value_or(0));
  // An event without a total keeps the one already known.
  record.totalBytes = std::max<std::int64_t>(-1, event.totalBytes.value_or(record.totalBytes));
  const std::int64_t now = loop_.nowUs();
  RateSample& sample = rateSamples_[record.id];
  // The map creates a zeroed sample on first use, so a time of 0 means that nothing has been
  // measured yet and this event only sets the starting point.
  if (sample.timeUs == 0) {
    sample = {now, record.receivedBytes};
  } else if (now - sample.timeUs >= kRateInterval.count() * 1000) {
    // 1,000,000 bytes in 0.5 s make 2,000,000 a second; after a shown rate of 1,000,000 the new
    // one is the mean, 1,500,000. Events that come sooner than kRateInterval update the byte count
    // but not the rate.
    const double seconds = static_cast<double>(now - sample.timeUs) / 1e6;
    const double rate = static_cast<double>(record.receivedBytes - sample.bytes) / seconds;
    // Smoothed, so that the number can be read while it changes.
    record.bytesPerSecond =
        record.bytesPerSecond > 0 ? 0.5 * record.bytesPerSecond + 0.5 * rate : rate;
    sample = {now, record.receivedBytes};
  }
  // Progress comes often, so listeners hear it but the list is not written.
  changed(false);
}

void DownloadManager::handleFinished(DownloadRecord& record, const DownloadEvent& event) {
  if (record.state != DownloadState::inProgress) return;
  rateSamples_.erase(record.id);
  record.receivedBytes = std::max<std::int64_t>(0, event.receivedBytes.value_or(0));
  try {
    // The name can change here if another file took it during the download, so the record takes
    // the returned one before path() is used.
    record.fileName = completeDownloadFile(record.directory, record.partialPath, record.fileName);
    record.partialPath.clear();
    record.state = DownloadState::finished;
    record.program = ProgramContent::fileRuns(record.path());
    // A total that was unknown or too low is raised to what arrived: -1 with 5000 bytes received
    // becomes 5000.
    if (record.totalBytes < record.receivedBytes) record.totalBytes = record.receivedBytes;
  } catch (const std::system_error& error) {
    debugLog(std::string("[Downloads] ") + error.what());
    record.state = DownloadState::failed;
    record.message = error.code().message();
    // completeDownloadFile leaves the partial file in place when it throws, so it is removed here.
    removePartial(record);
  }
  record.bytesPerSecond = 0;
  record.endedAt = loop_.nowMs();
  changed(true);
}

// Serves the host's failed and cancelled events and a retry that could not begin. A record that
// has already ended keeps its state, message and end time.
void DownloadManager::handleEnded(DownloadRecord& record, DownloadState state,
                                  const std::string& message) {
  rateSamples_.erase(record.id);
  // A cancel the user asked for has already ended the record; its partial file goes now that the
  // engine has stopped writing it.
  removePartial(record);
  if (record.state == DownloadState::inProgress) {
    record.state = state;
    record.message = state == DownloadState::failed && message.empty() ? _("Failed") : message;
    record.bytesPerSecond = 0;
    record.endedAt = loop_.nowMs();
  }
  changed(true);
}

void DownloadManager::startSaving(DownloadRecord& record) {
  try {
    // Creates the partial file and may number the name, for example "report (1).txt", so the
    // record takes over both results.
    const ReservedDownloadFile file = reserveDownloadFile(record.directory, record.fileName);
    record.fileName = file.fileName;
    record.partialPath = file.partialPath;
    record.state = DownloadState::inProgress;
    // The record now has a partial path, so a second start event with this id is refused instead
    // of being taken for a retry.
    runWithoutWaiting(host_.decideDownload(record.id, file.partialPath),
                      "Starting to save a download");
  } catch (const std::system_error& error) {
    debugLog(std::string("[Downloads] ") + error.what());
    record.state = DownloadState::failed;
    record.message = error.code().message();
    record.endedAt = loop_.nowMs();
    // The host still gets an answer, so the download does not stay undecided.
    refuse(record.id);
  }
  changed(true);
}

void DownloadManager::askWhereToSave(DownloadRecord record) {
  record.state = DownloadState::asking;
  const std::string id = record.id;
  const std::string name = record.fileName;
  const std::string directory = record.directory;
  // Keyed by download, not by tile, so several file choices can be open at once. The record stays
  // out of records_ until a path comes back.
  choosing_[id] = std::move(record);
  auto alive = alive_;
  desktop_.chooseSaveFile(name, directory, [this, alive, id](std::optional<std::string> path) {
    // The chooser can answer after this object is gone. The captured flag is shared and outlives
    // it, so it has to be tested before any member is touched.
    if (!*alive || disposed_) return;
    auto it = choosing_.find(id);
    // A second answer for the same download finds nothing and is ignored.
    if (it == choosing_.end()) return;
    DownloadRecord chosen = std::move(it->second);
    choosing_.erase(it);
    // The chosen name is sanitized like a suggested one, so the saved name can differ from what
    // the user typed.
    const std::string fileName =
        path ? sanitizeDownloadFileName(std::filesystem::path(*path).filename().string()) : "";
    if (!path || fileName.empty()) {
      debugLog("[Downloads] Save As of " + chosen.fileName + " cancelled");
      refuse(id);
      return;
    }
    chosen.directory = parentDirectory(*path);
    chosen.fileName = fileName;
    insert(std::move(chosen));
    startSaving(records_.front());
  });
}

void DownloadManager::refuse(const std::string& id) {
  // An empty path is how the host is told not to save.
  runWithoutWaiting(host_.decideDownload(id, ""), "Refusing a download");
}

void DownloadManager::insert(DownloadRecord record) {
  // The new record is at the front, where callers fetch it again with records_.front(); references
  // into the list from before this call are stale.
  records_.insert(records_.begin(), std::move(record));
  // The oldest ended entries make room; downloads under way always stay.
  for (auto it = records_.end(); records_.size() > kMaxDownloadRecords && it != records_.begin();) {
    // The walk goes from the oldest entry towards the newest. erase() returns the place after the
    // removed entry, so stepping back first reaches the next newer one. If too few entries have
    // ended, the list stays over the limit.
    --it;
    if (it->ended()) it = records_.erase(it);
  }
}

void DownloadManager::removePartial(DownloadRecord& record) {
  try {
    removePartialDownloadFile(record.partialPath);
  } catch (const std::system_error& error) {
    // A file that cannot be removed is only logged. The path is cleared either way, which retry()
    // relies on.
    debugLog(std::string("[Downloads] ") + error.what());
  }
  record.partialPath.clear();
}

// --------------------------------------------------------------------------- user's actions

void DownloadManager::answer(const std::string& tileId, bool save) {
  auto it = questions_.find(tileId);
  if (it == questions_.end()) return;
  DownloadRecord record = std::move(it->second.record);
  // cancel() passes the map's own key as tileId, so tileId must not be read after this erase.
  questions_.erase(it);
  if (!save) {
    refuse(record.id);
    changed(false);
    return;
  }
  insert(std::move(record));
  startSaving(records_.front());
}

void DownloadManager::cancel(const std::string& id) {
  // Cancelling a download that still waits for an answer is the same as answering no. The return
  // is needed because answer() erases the entry this loop stands on.
  for (const auto& [tileId, question] : questions_) {
    if (question.record.id == id) {
      answer(tileId, false);
      return;
    }
  }
  DownloadRecord* record = findMutable(id);
  if (!record || record->state != DownloadState::inProgress) return;
  // Ended at once for the user, while the partial file stays until the host reports the cancel and
  // handleEnded() removes it.
  record->state = DownloadState::cancelled;
  record->bytesPerSecond = 0;
  record->endedAt = loop_.nowMs();
  rateSamples_.erase(id);
  runWithoutWaiting(host_.cancelDownload(id), "Cancelling a download");
  changed(true);
}

void DownloadManager::retry(const std::string& id) {
  DownloadRecord* record = findMutable(id);
  if (!record ||
      (record->state != DownloadState::failed && record->state != DownloadState::cancelled))
    return;
  removePartial(*record);
  // In progress with no partial path is the mark by which handleStarted() knows a retry and saves
  // it without a question. The record keeps its id and its place in the list.
  record->state = DownloadState::inProgress;
  record->receivedBytes = 0;
  record->bytesPerSecond = 0;
  record->message.clear();
  record->endedAt = 0;
  record->startedAt = loop_.nowMs();
  record->directory = directory_();
  rateSamples_.erase(id);
  changed(false);
  // The lambda captures nothing and takes its strings by value: a coroutine keeps its parameters,
  // but not the captures of a lambda that ends with retry().
  auto retrying = [](DownloadManager* self, std::string id, std::string url,
                     std::int64_t profile) -> Task<void> {
    try {
      co_await self->host_.retryDownload(id, url, profile);
    } catch (const std::exception& error) {
      // Looked up again, because the list may have changed during the wait. A partial path would
      // mean that saving had begun, and then the host's events decide how it ends.
      if (DownloadRecord* failed = self->findMutable(id);
          failed && failed->state == DownloadState::inProgress && failed->partialPath.empty())
        self->handleEnded(*failed, DownloadState::failed, error.what());
    }
  };
  runWithoutWaiting(retrying(this, id, record->url, record->profileId), "Retrying a download");
}

// True only when the desktop took the file. The program check looks at the file as it is now
// instead of relying on record.program, which was set when the download finished.
bool DownloadManager::open(const std::string& id) {
  const DownloadRecord* record = find(id);
  if (!record || record->state != DownloadState::finished || !desktop_.openUri) return false;
  // Opening a program would run it, with no question asked: its folder is shown instead.
  if (ProgramContent::fileRuns(record->path())) {
    debugLog("[Downloads] Not opening " + record->fileName + ": it is a program");
    if (desktop_.showInFolder) desktop_.showInFolder(record->path());
    return false;
  }
  gchar* uri = g_filename_to_uri(record->path().c_str(), nullptr, nullptr);
  if (!uri) return false;
  const bool opened = desktop_.openUri(uri);
  g_free(uri);
  return opened;
}

void DownloadManager::showInFolder(const std::string& id) {
  const DownloadRecord* record = find(id);
  if (!record || !desktop_.showInFolder) return;
  // Before it is finished a download has no file under its final name, so only its folder is
  // shown.
  desktop_.showInFolder(record->state == DownloadState::finished ? record->path()
                                                                 : record->directory);
}

Task<void> DownloadManager::clearEnded(std::optional<std::int64_t> profileId) {
  std::erase_if(records_, [profileId](const DownloadRecord& record) {
    return record.ended() && (!profileId || record.profileId == *profileId);
  });
  notifyListeners();
  if (!loaded_) co_await load();
  if (records_.empty()) {
    // With no records left the file is removed instead of being written with an empty list.
    saves_.forget(downloadsPath());
    co_await removeDownloadsFile(files_);
  } else {
    savedThisRun_ = true;
    Task<void> saving =
        saves_.run(SavedData::downloads, downloadsPath(), [this] { return writeNow(); });
    co_await saving;
  }
}

void DownloadManager::refuseQuestionsOfClosedTiles() {
  // Collected first, because answer() erases from questions_ and would break a loop over it.
  std::vector<std::string> closed;
  for (const auto& [tileId, question] : questions_) {
    if (!tiles_.findTile(tileId)) closed.push_back(tileId);
  }
  for (const std::string& tileId : closed) answer(tileId, false);
}

void DownloadManager::withdrawQuestionOnOtherSite(const NavigationEvent& event) {
  if (event.state != NavigationState::commit) return;
  auto it = questions_.find(event.tileId);
  // A move within the same origin keeps the question, since the page asking still belongs to that
  // site.
  if (it == questions_.end() || sameOrigin(event.url, it->second.pageUrl)) return;
  debugLog("[Downloads] Withdrew the question in tile " + event.tileId +
           ": the tile went to another site");
  answer(event.tileId, false);
}

// ------------------------------------------------------------------------------- the file

Task<void> DownloadManager::load() {
  if (loaded_) co_return;
  std::vector<DownloadRecord> earlier = co_await loadDownloads(files_);
  // Another load() may have finished during the wait; adding the list again is avoided by checking
  // twice.
  if (loaded_) co_return;
  loaded_ = true;
  bool repaired = false;
  for (DownloadRecord& record : earlier) {
    // A record of this run wins over an earlier one with the same id.
    if (find(record.id)) continue;
    // The run that wrote it ended before the download did: no half file stays behind.
    if (!record.partialPath.empty()) {
      removePartial(record);
      repaired = true;
    }
    if (record.state == DownloadState::inProgress) {
      record.state = DownloadState::failed;
      record.message = _(kInterruptedMessage);
      repaired = true;
    }
    if (records_.size() >= kMaxDownloadRecords) break;
    // Earlier downloads go behind those of this run, which keeps the list newest first.
    records_.push_back(std::move(record));
  }
  notifyListeners();
  // Writes the repairs, and makes up for a save that was asked for before the list had been read.
  if (repaired || std::exchange(saveAfterLoad_, false)) save();
}

// Pass true when a record was added or has ended, false for progress and questions, which the file
// does not need.
void DownloadManager::changed(bool persist) {
  notifyListeners();
  if (persist) save();
}

void DownloadManager::save() {
  // Before the earlier list is read, a save would write over it.
  if (!loaded_) {
    saveAfterLoad_ = true;
    return;
  }
  // Tells flush() that there is something to write; without it a run that changed nothing leaves
  // the file alone.
  savedThisRun_ = true;
  saves_.start(SavedData::downloads, downloadsPath(), [this] { return writeNow(); });
}

Task<void> DownloadManager::flush() {
  if (disposed_ || !savedThisRun_) co_return;
  Task<void> saving =
      saves_.run(SavedData::downloads, downloadsPath(), [this] { return writeNow(); });
  co_await saving;
}

Task<void> DownloadManager::writeNow() {
  if (disposed_) co_return;
  // Copied when the write runs, not when it was asked for, so a delayed write holds the latest
  // list. The copy also lets records_ change while the file is being written.
  std::vector<DownloadRecord> kept;
  std::copy_if(records_.begin(), records_.end(), std::back_inserter(kept),
               [this](const DownloadRecord& record) {
                 return !isPrivate_ || !isPrivate_(record.profileId);
               });
  co_await saveDownloads(files_, kept);
}

}  // namespace quill
