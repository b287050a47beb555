#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/async/event_loop.h"
#include "base/channel/webview_calls.h"
#include "base/utils/file_queue.h"
#include "core/blocking/filter_list_fetcher.h"
#include "core/blocking/filter_list_keeper.h"
#include "core/config/app_config.h"
#include "core/webview/webview_host.h"

namespace quill {

// Debian's copies of the default lists, used until their first download.
std::vector<FilterListSource> filterListSources(const ContentBlockingConfig& config);

// Tells the host which lists to block with and which profiles go without; the lists follow
// the settings and are kept up to date by a FilterListKeeper.
class ContentBlocking {
 public:
  ContentBlocking(EventLoop& loop, BackgroundRunner runner, FilterListFetcher& fetcher,
                  WebViewHost& host, std::string directory);

  // $XDG_CACHE_HOME/quill-browser/content-filters/lists
  static std::string defaultDirectory();

  void configChanged(const AppConfig& config);

 private:
  void send();

  EventLoop& loop_;
  BackgroundRunner runner_;
  FilterListFetcher& fetcher_;
  WebViewHost& host_;
  std::string directory_;
  std::unique_ptr<FilterListKeeper> keeper_;
  ContentBlockingConfig config_;
  bool started_ = false;
  std::vector<ContentFilterList> lists_;
  std::vector<ProfileId> without_;
};

}  // namespace quill
