#pragma once

#include <webkit/webkit.h>

#include "host/script_message_converter.h"

namespace quill {

// Carries a page's script messages to the handler without letting the page reach it: the
// handler lives in a script world of its own, and the page's `webkit.messageHandlers` entry is
// a stand-in that hands the message over as JSON text. The world's side parses and measures it
// within the limits in the page's own process, so a message too big to convert never reaches
// this process at all; what it refuses arrives as a note naming the limit.
class ScriptMessageBridge {
 public:
  static constexpr const char* kWorldName = "quill-messages";

  // The handler of that name, its world and both halves of the stand-in.
  static void install(WebKitUserContentManager* contentManager, const char* handlerName,
                      const ScriptMessageLimits& limits);
  static void uninstall(WebKitUserContentManager* contentManager, const char* handlerName);

  // What arrived: the page's message, or the limit the world's side found it over.
  static ConvertedScriptMessage unwrap(ConvertedScriptMessage received);
};

}  // namespace quill
