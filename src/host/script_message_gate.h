#pragma once

#include <webkit/webkit.h>

#include <optional>
#include <string>

#include "base/async/event_loop.h"
#include "base/utils/gobject_ptr.h"
#include "base/utils/rate_window.h"
#include "host/event_sender.h"
#include "host/host_log.h"
#include "host/script_message_converter.h"
#include "host/signal_connection.h"

namespace quill {

// A tile's page may post registry changes to the app through a script message handler of its
// own view's content manager: this installs it, admits a bounded rate of messages, and hands
// what converts within the limits to the app. Uninstalled when this goes.
class ScriptMessageGate {
 public:
  static constexpr const char* kHandlerName = "registryChanged";
  // A page may post this many script messages a second; the rest are dropped.
  static constexpr std::size_t kMessagesPerSecond = ScriptMessageLimits().maxMessagesPerSecond;

  ScriptMessageGate(WebKitUserContentManager* contentManager, std::string tileId, EventLoop& loop,
                    const HostLog& log, EventSender send);
  ~ScriptMessageGate();
  ScriptMessageGate(const ScriptMessageGate&) = delete;
  ScriptMessageGate& operator=(const ScriptMessageGate&) = delete;

 private:
  static void received(WebKitUserContentManager*, JSCValue* body, gpointer data);
  void admit(JSCValue* body);

  GObjectPtr<WebKitUserContentManager> contentManager_;
  std::string tileId_;
  EventLoop& loop_;
  const HostLog& log_;
  EventSender send_;
  RateWindow messages_{kMessagesPerSecond, 1'000'000};
  RateWindow droppedMessageLines_{1, 1'000'000};
  std::optional<SignalConnection> connection_;
};

}  // namespace quill
