#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/async/event_loop.h"
#include "base/channel/method_channel.h"
#include "base/channel/webview_calls.h"

namespace quill::testing {

// A stand-in for the native host on the host end of the real channel. It records every call,
// answers as the host does (argument checks, web views kept per tile, "start" after a creation
// or navigation) and can be told to fail a method.
class FakeHost {
 public:
  struct Call {
    std::string method;
    Value arguments;
  };

  FakeHost(ChannelEndpoint& hostEnd, EventLoop& loop);
  ~FakeHost();

  const std::vector<Call>& calls() const { return calls_; }
  // "method tileId" for each call, the short form most tests compare.
  std::vector<std::string> callSummary() const;
  void clearCalls() { calls_.clear(); }

  // Answers every later call of the method with an error reply of this code.
  void failMethod(const std::string& method, const std::string& code = "host_failure");
  void stopFailing(const std::string& method) { failing_.erase(method); }

  // Tile id -> profile id text, for tiles that have a web view.
  const std::map<std::string, std::string>& webViews() const { return webViews_; }
  bool loggingEnabled() const { return loggingEnabled_; }
  // What "sessionState" and "disposeWebView" answer for a tile (nothing: "").
  std::map<std::string, std::string> sessionStates;
  // The keyring's saved logins per profile id text, as "listSavedLogins" answers and
  // "deleteSavedLogins" removes them.
  std::map<std::string, std::vector<SavedLoginEntry>> savedLogins;
  // What "capturePageSource" answers for a tile (none: it fails).
  std::map<std::string, std::string> pageSources;
  // Tiles whose page keeps its view when "sleepWebView" asks, as a page playing audio would.
  std::set<std::string> wakefulTiles;

  // Host events, delivered to the app like the real host's.
  void sendEvent(const std::string& method, Value arguments);
  void sendNavigationEvent(const std::string& tileId, const std::string& url,
                           const std::string& state, std::optional<std::int64_t> status = {});

 private:
  Task<Value> handle(MethodCall call);
  void queueStart(const std::string& tileId, const std::string& url);

  ChannelEndpoint& hostEnd_;
  EventLoop& loop_;
  std::vector<Call> calls_;
  std::map<std::string, std::string> failing_;
  std::map<std::string, std::string> webViews_;
  bool loggingEnabled_ = true;
};

}  // namespace quill::testing
