#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/channel/method_channel.h"
#include "core/webview/event_stream.h"

namespace quill {

struct NewTileRequest {
  std::string sourceTileId;
  std::string url;
  bool operator==(const NewTileRequest&) const = default;
};

// The app's end of "browser/webview": tile operations become host calls, host events become
// six streams. Records are the decoded channel maps, read by key.
class WebViewHost {
 public:
  WebViewHost(ChannelEndpoint& channel, EventLoop& loop);
  // Stops answering the host: its events then fail on its side, which ignores them.
  ~WebViewHost();
  WebViewHost(const WebViewHost&) = delete;
  WebViewHost& operator=(const WebViewHost&) = delete;

  EventStream<Value>& navigationEvents() { return navigationEvents_; }
  EventStream<Value>& navigationErrors() { return navigationErrors_; }
  EventStream<bool>& nativeModifierEvents() { return nativeModifierEvents_; }
  EventStream<bool>& fullScreenEvents() { return fullScreenEvents_; }
  EventStream<std::string>& webviewFocusEvents() { return webviewFocusEvents_; }
  EventStream<NewTileRequest>& newTileRequestEvents() { return newTileRequestEvents_; }
  // The host's "downloadEvent" maps ("downloadId", "state" and what the state brings).
  EventStream<Value>& downloadEvents() { return downloadEvents_; }

  // Each completes when the host has replied, and fails with the host's failure.
  Task<void> createWebView(std::string tileId, std::string url, std::int64_t profileId);
  Task<void> disposeWebView(std::string tileId);
  Task<void> navigate(std::string tileId, std::string url);
  Task<void> goBack(std::string tileId);
  Task<void> goForward(std::string tileId);
  Task<void> reload(std::string tileId);
  Task<void> stopLoading(std::string tileId);
  Task<void> toggleMaximize();
  Task<void> clearCredentials();
  Task<void> clearAllWebsiteData(std::vector<std::int64_t> profileIds);
  // Never fails.
  Task<void> setLoggingEnabled(bool enabled);
  // Lets a started download write to `destination`, or cancels it when that is empty.
  Task<void> decideDownload(std::string downloadId, std::string destination);
  Task<void> cancelDownload(std::string downloadId);
  // Downloads the URL again in the profile's session, reported under the same id.
  Task<void> retryDownload(std::string downloadId, std::string url, std::int64_t profileId);

  // Handles one host event; throws for arguments of the wrong kind.
  Task<void> handleMethodCall(MethodCall call);

  // Closes the streams; events the host still sends reach no one.
  void dispose();

 private:
  Task<void> callWithTileId(const char* method, std::string tileId);
  void emitRequest(const std::string& tileId, const std::string& url);

  ChannelEndpoint& channel_;
  EventStream<Value> navigationEvents_;
  EventStream<Value> navigationErrors_;
  EventStream<bool> nativeModifierEvents_;
  EventStream<bool> fullScreenEvents_;
  EventStream<std::string> webviewFocusEvents_;
  EventStream<NewTileRequest> newTileRequestEvents_;
  EventStream<Value> downloadEvents_;
};

}  // namespace quill
