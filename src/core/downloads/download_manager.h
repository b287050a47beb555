#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/async/event_loop.h"
#include "base/async/task.h"
#include "base/channel/value.h"
#include "base/channel/webview_events.h"
#include "base/utils/file_queue.h"
#include "base/utils/observable.h"
#include "core/config/private_profile.h"
#include "core/downloads/download_policy.h"
#include "core/downloads/download_record.h"
#include "core/notifications/save_tracker.h"
#include "core/tiles/tile_manager.h"
#include "core/webview/webview_host.h"

namespace quill {

// What the desktop does with a downloaded file.
struct DownloadDesktop {
  // Opens a file:// URI in the desktop's default application; false when it could not.
  std::function<bool(const std::string& uri)> openUri;
  // Shows the file selected in the desktop's file manager.
  std::function<void(const std::string& path)> showInFolder;
  // Asks the user where to save a file, offering the name in the folder; `chosen` hears the
  // path, or none when they cancel. Unset: the file goes to the download folder.
  std::function<void(const std::string& name, const std::string& directory,
                     std::function<void(std::optional<std::string> path)> chosen)>
      chooseSaveFile;
};

// A download that waits for the user's answer in the tile that started it.
struct DownloadQuestionState {
  DownloadRecord record;
  DownloadQuestion reason = DownloadQuestion::none;
  // The address of the page the tile showed when it asked.
  std::string pageUrl;
};

// The downloads of every profile: decides where each is saved (a safe, unique name, written as
// a partial file renamed when complete), asks in the tile first when a page started it on its
// own or the file would run code, keeps the list the downloads button shows, and keeps that list
// in its file until the user clears it. Listeners hear every change (progress included).
class DownloadManager : public Observable {
 public:
  // More downloads at once than this are refused: a page cannot fill the disk with thousands.
  static constexpr std::size_t kMaxActiveDownloads = 32;
  // The rate shown is measured over at least this long.
  static constexpr Milliseconds kRateInterval{500};

  DownloadManager(EventLoop& loop, WebViewHost& host, TileManager& tiles, FileQueue& files,
                  SaveTracker& saves, DownloadDesktop desktop,
                  std::function<std::string()> directory = nullptr);
  ~DownloadManager();
  DownloadManager(const DownloadManager&) = delete;
  DownloadManager& operator=(const DownloadManager&) = delete;

  // Reads the list of earlier runs. Downloads that a previous run left unfinished are failed now
  // and their partial files removed.
  Task<void> load();
  // Writes the list again when a save of this run has not reached the disk (when quitting).
  Task<void> flush();
  void dispose();

  // Newest first.
  const std::vector<DownloadRecord>& records() const { return records_; }
  // A private profile's downloads are listed while the program runs, never in the file (the
  // downloaded files themselves stay).
  void setIsPrivate(IsPrivateProfile isPrivate) { isPrivate_ = std::move(isPrivate); }
  const DownloadRecord* find(const std::string& id) const;
  const DownloadQuestionState* questionFor(const std::string& tileId) const;
  bool loaded() const { return loaded_; }

  // The user's answer to a tile's question.
  void answer(const std::string& tileId, bool save);
  void cancel(const std::string& id);
  void retry(const std::string& id);
  bool open(const std::string& id);
  void showInFolder(const std::string& id);
  // Forgets the downloads that have ended (the files stay), of one profile or of all; those under
  // way stay listed.
  Task<void> clearEnded(std::optional<std::int64_t> profileId = std::nullopt);

  // One host "downloadEvent".
  void handleEvent(const DownloadEvent& event);

 private:
  struct RateSample {
    std::int64_t timeUs = 0;
    std::int64_t bytes = 0;
  };

  DownloadRecord* findMutable(const std::string& id);
  void handleStarted(const DownloadEvent& event);
  void handleProgress(DownloadRecord& record, const DownloadEvent& event);
  void handleFinished(DownloadRecord& record, const DownloadEvent& event);
  void handleEnded(DownloadRecord& record, DownloadState state, const std::string& message);
  void startSaving(DownloadRecord& record);
  // "Save … As" from a page's menu: the user's chosen place, never a question.
  void askWhereToSave(DownloadRecord record);
  void refuse(const std::string& id);
  void insert(DownloadRecord record);
  void refuseQuestionsOfClosedTiles();
  // A question left up over another site's page would seem to come from that site.
  void withdrawQuestionOnOtherSite(const NavigationEvent& event);
  void removePartial(DownloadRecord& record);
  void changed(bool persist);
  void save();
  Task<void> writeNow();

  EventLoop& loop_;
  WebViewHost& host_;
  TileManager& tiles_;
  FileQueue& files_;
  SaveTracker& saves_;
  DownloadDesktop desktop_;
  std::function<std::string()> directory_;
  std::vector<DownloadRecord> records_;
  IsPrivateProfile isPrivate_;
  // By tile id: at most one question per tile.
  std::map<std::string, DownloadQuestionState> questions_;
  // By id: waiting for the user's choice of a file.
  std::map<std::string, DownloadRecord> choosing_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::map<std::string, RateSample> rateSamples_;
  std::optional<Observable::ListenerId> tileListener_;
  Subscription events_;
  Subscription navigations_;
  bool loaded_ = false;
  bool saveAfterLoad_ = false;
  bool savedThisRun_ = false;
  bool disposed_ = false;
};

}  // namespace quill
