/*
 * Lets a tile's page report registry changes at a bounded rate and size. A message passes the rate
 * window first, then conversion, and what is left goes out as a registry event with its default
 * filled in; a refusal at either stage drops the message. The log lines about dropped messages are
 * limited too.
 */
#include "host/script_message_gate.h"

#include "base/async/guarded_callback.h"
#include "base/channel/webview_channel_names.h"
#include "host/script_message_bridge.h"

namespace quill {
namespace {

// {"changed": true} overlaid with the message's entries, in one pass over them.
Value registryChangedArguments(Value message) {
  // The default sits in front, so a message's own "changed" replaces it: {"changed": false, "id":
  // 7} keeps false. A message that is no map yields the default alone.
  ValueMap arguments{{Value("changed"), Value(true)}};
  if (!message.isMap()) return Value(std::move(arguments));
  for (MapEntry& entry : message.asMap()) {
    if (entry.key.isString() && entry.key.asString() == "changed")
      arguments.front().value = std::move(entry.value);
    else
      arguments.push_back(std::move(entry));
  }
  return Value(std::move(arguments));
}

}  // namespace

ScriptMessageGate::ScriptMessageGate(WebKitUserContentManager* contentManager, std::string tileId,
                                     EventLoop& loop, const HostLog& log, EventSender send)
    : contentManager_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(contentManager))),
      tileId_(std::move(tileId)),
      loop_(loop),
      log_(log),
      send_(std::move(send)) {
  // Connected before the handler is installed, so that no early message goes unheard. The detail
  // after "::" has to match kHandlerName.
  connection_.emplace(contentManager,
                      connectGuarded<"Handling a page's script message", &received>(
                          contentManager, "script-message-received::registryChanged", this));
  ScriptMessageBridge::install(contentManager, kHandlerName, ScriptMessageLimits());
}

ScriptMessageGate::~ScriptMessageGate() {
  // Disconnected first: from here on no message can reach this object.
  connection_.reset();
  ScriptMessageBridge::uninstall(contentManager_.get(), kHandlerName);
}

void ScriptMessageGate::received(WebKitUserContentManager*, JSCValue* body, gpointer data) {
  static_cast<ScriptMessageGate*>(data)->admit(body);
}

void ScriptMessageGate::admit(JSCValue* body) {
  // Checked before conversion, so a flood costs no converting.
  switch (messages_.admit(loop_.nowUs())) {
    case RateWindow::Verdict::admitted:
      break;
    case RateWindow::Verdict::firstRefusal:
      log_.write("Dropping script messages from %s: over %zu a second", tileId_.c_str(),
                 kMessagesPerSecond);
      return;
    case RateWindow::Verdict::refused:
      return;
  }
  // The default limits here equal those the constructor gave the bridge.
  ConvertedScriptMessage converted =
      ScriptMessageBridge::unwrap(ScriptMessageConverter().convert(body));
  if (!converted.value) {
    // A page can send such notes at will: one line a second at most.
    if (droppedMessageLines_.admit(loop_.nowUs()) == RateWindow::Verdict::admitted)
      log_.write("Dropped a script message from %s: over the %s limit", tileId_.c_str(),
                 converted.exceededLimit.c_str());
    return;
  }
  send_(webview_event::kRegistryChanged, registryChangedArguments(std::move(*converted.value)));
}

}  // namespace quill
