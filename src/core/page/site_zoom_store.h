#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "base/async/event_loop.h"
#include "base/async/task.h"
#include "base/utils/file_queue.h"
#include "core/config/private_profile.h"
#include "core/notifications/save_tracker.h"

namespace quill {

// The zoom level last chosen for each site, per profile ("site-zoom.json" beside the session).
// A site is a web address's host and port. Saved shortly after a change, through the file
// queue; read once at start.
class SiteZoomStore {
 public:
  // The oldest choices go beyond this many.
  static constexpr std::size_t kMaxSites = 2000;

  SiteZoomStore(EventLoop& loop, FileQueue& files, SaveTracker& saves, Milliseconds saveDelay);
  SiteZoomStore(const SiteZoomStore&) = delete;
  SiteZoomStore& operator=(const SiteZoomStore&) = delete;

  static std::string path();
  // "host" or "host:port" for http and https addresses; empty for anything else.
  static std::string siteOf(const std::string& url);

  // A choice made before the file was read wins over the file's for that site.
  Task<void> load();
  std::optional<double> levelFor(std::int64_t profileId, const std::string& url) const;
  // A private profile's choices are not kept.
  void setIsPrivate(IsPrivateProfile isPrivate) { isPrivate_ = std::move(isPrivate); }
  // Also the default level is kept: the site then comes back at it in a zoomed tile.
  void remember(std::int64_t profileId, const std::string& url, double level);
  // Writes a pending or failed save now (when quitting).
  Task<void> flush();
  // Forgets every site and deletes the file.
  Task<void> clear();
  // Drops a pending save; nothing is written afterwards.
  void dispose();

  // The file's text form of the entries, and back (unusable entries are skipped).
  struct Entry {
    std::int64_t profileId = 0;
    std::string site;
    double level = 1.0;
    bool operator==(const Entry&) const = default;
  };
  static std::string format(const std::deque<Entry>& entries);
  static std::deque<Entry> parse(const std::optional<std::string>& text);
  const std::deque<Entry>& entries() const { return entries_; }

 private:
  void put(Entry entry);
  void scheduleSave();
  Task<void> writeNow();

  EventLoop& loop_;
  FileQueue& files_;
  SaveTracker& saves_;
  Milliseconds saveDelay_;
  // Oldest first.
  std::deque<Entry> entries_;
  IsPrivateProfile isPrivate_;
  std::unique_ptr<Timer> saveTimer_;
  bool loaded_ = false;
  bool disposed_ = false;
};

}  // namespace quill
