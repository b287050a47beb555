#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/channel/method_channel.h"
#include "core/webview/event_stream.h"

namespace quill {

struct NewTileRequest {
  std::string sourceTileId;
  std::string url;
  // Opened behind the active tile (a middle click or Control+click on a link).
  bool background = false;
  // Another profile the user chose for the link; none: the source tile's.
  std::optional<std::int64_t> profileId;
  bool operator==(const NewTileRequest&) const = default;
};

// A text a tile's page shows: its title, or the address of the link under the pointer.
struct TileText {
  std::string tileId;
  std::string text;
  bool operator==(const TileText&) const = default;
};

// A profile as the host names it in the page's context menu.
struct ProfileName {
  std::int64_t id = 0;
  std::string label;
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
  EventStream<TileText>& titleEvents() { return titleEvents_; }
  // An empty text: the pointer left the link.
  EventStream<TileText>& linkHoverEvents() { return linkHoverEvents_; }

  // Each completes when the host has replied, and fails with the host's failure.
  // With a session state (from disposeWebView), the view gets its back/forward list back.
  Task<void> createWebView(std::string tileId, std::string url, std::int64_t profileId,
                           std::string sessionState = {});
  // Answers the view's back/forward list as opaque text, empty when the host gives none.
  Task<std::string> disposeWebView(std::string tileId);
  Task<void> navigate(std::string tileId, std::string url);
  Task<void> goBack(std::string tileId);
  Task<void> goForward(std::string tileId);
  Task<void> reload(std::string tileId);
  Task<void> reloadBypassingCache(std::string tileId);
  // The profiles the page's context menu offers links to.
  Task<void> setProfiles(std::vector<ProfileName> profiles);
  Task<void> stopLoading(std::string tileId);
  Task<void> toggleMaximize();
  Task<void> clearCredentials();
  Task<void> clearAllWebsiteData(std::vector<std::int64_t> profileIds);
  // Never fails.
  Task<void> setLoggingEnabled(bool enabled);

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
  EventStream<TileText> titleEvents_;
  EventStream<TileText> linkHoverEvents_;
};

}  // namespace quill
