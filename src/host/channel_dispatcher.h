#pragma once

#include "base/channel/webview_calls.h"

#include <functional>

#include "base/async/task.h"
#include "base/channel/method_channel.h"
#include "host/browser_webview_manager.h"
#include "host/download_handler.h"

namespace quill {

// Answers the app's calls on "browser/webview": the call's record decoded, then the web-view
// manager.
class ChannelDispatcher {
 public:
  ChannelDispatcher(BrowserWebViewManager& manager, std::function<void()> toggleMaximize);
  // Without one, the download methods are not implemented.
  void setDownloadHandler(DownloadHandler* downloads) { downloads_ = downloads; }

  // Throws MethodCallError ("bad_args", "no_webview", "js_error") or MethodNotImplementedError.
  Task<Value> handle(MethodCall call);

 private:
  // Throws RecordError for arguments no call's record comes from.
  Task<Value> dispatch(MethodCall call);
  Task<Value> listSavedLogins(ProfileId profileId);
  Task<Value> deleteSavedLogins(DeleteSavedLoginsArguments deleting);

  BrowserWebViewManager& manager_;
  std::function<void()> toggleMaximize_;
  DownloadHandler* downloads_ = nullptr;
};

}  // namespace quill
