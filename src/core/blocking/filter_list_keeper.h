#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/async/event_loop.h"
#include "base/async/task.h"
#include "base/channel/webview_calls.h"
#include "base/utils/file_queue.h"
#include "core/blocking/filter_list_fetcher.h"

namespace quill {

// A list the settings name: an https address refreshed in the background, or a file read at
// start. A seed is a local copy used until the first download succeeds.
struct FilterListSource {
  std::string url;
  std::optional<std::string> seedPath;
  bool operator==(const FilterListSource&) const = default;
};

// Keeps the translated lists in a directory of their own, with a small index naming each
// source's version, so that a start only hands the host what it compiled before and the
// lists are translated again only when their text changed. Translation and files run on the
// worker; a download or a list that fails leaves the last good version in force.
class FilterListKeeper {
 public:
  using Publish = std::function<void(std::vector<ContentFilterList> lists)>;

  FilterListKeeper(EventLoop& loop, BackgroundRunner runner, FilterListFetcher& fetcher,
                   std::string directory, Publish publish);
  ~FilterListKeeper();
  FilterListKeeper(const FilterListKeeper&) = delete;
  FilterListKeeper& operator=(const FilterListKeeper&) = delete;

  // Hands the host the lists kept before, then brings each source up to date, and the https
  // ones again whenever `updateHours` have passed since their last download.
  Task<void> start(std::vector<FilterListSource> sources, std::int64_t updateHours);
  // Completes when what start() and the last check began has ended.
  Task<void> refreshDue();

  struct Kept {
    std::string url;
    std::string version;
    std::size_t parts = 0;
    std::int64_t downloadedMs = 0;  // 0: never downloaded (a file, or the seed)
    std::size_t translated = 0;
    std::size_t skipped = 0;
  };
  const std::map<std::string, Kept>& kept() const { return kept_; }

  static std::string keyOf(const std::string& url);
  static std::string indexPath(const std::string& directory);

 private:
  Task<void> refresh(FilterListSource source);
  // Reads `path` (or takes `text`) on the worker, translates it there and writes its parts.
  Task<void> translate(const std::string& key, const std::string& url,
                       std::optional<std::string> path, std::optional<std::string> text,
                       std::int64_t downloadedMs);
  Task<void> saveIndex();
  void publish() const;
  std::vector<std::string> partFiles(const std::string& key, const Kept& kept) const;

  EventLoop& loop_;
  BackgroundRunner runner_;
  FilterListFetcher& fetcher_;
  std::string directory_;
  Publish publish_;
  std::vector<FilterListSource> sources_;
  std::int64_t updateMs_ = 24 * 3600 * 1000;
  std::map<std::string, Kept> kept_;
  std::set<std::string> filesRead_;
  std::unique_ptr<Timer> checks_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quill
