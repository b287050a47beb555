/*
 * Carries messages from a page to the host through a second script world, with size, depth and
 * rate limits applied on the way. install() adds two scripts: one gives the page a postMessage()
 * that writes the message as JSON text and dispatches it as a document event; the other listens in
 * the bridge's world, parses and measures the text again, and posts an envelope to the real
 * handler. The envelope holds either `message` or `dropped`, the name of a broken limit, and
 * unwrap() takes it apart on the host's side.
 */
#include "host/script_message_bridge.h"

#include <string>

#include "base/utils/gobject_ptr.h"

namespace quill {
namespace {

std::string eventName(const char* handlerName) {
  // Both scripts get the event's name from here; if the two differed, messages would go nowhere.
  return std::string("quill-message-") + handlerName;
}

// The limits as script constants; the envelope around the message takes a value and a few
// bytes of the host's own limits.
std::string limitConstants(const ScriptMessageLimits& limits) {
  // The envelope object is one value and its key `message` takes string bytes too, so the scripts
  // allow less than the host: limits of 1000 values and 4096 bytes become 999 and 4080. The limits
  // must be larger than what is taken off.
  return "const maxValues = " + std::to_string(limits.maxValues - 1) +
         ", maxBytes = " + std::to_string(limits.maxStringBytes - 16) +
         ", maxKeys = " + std::to_string(limits.maxKeysPerObject) +
         ", maxDepth = " + std::to_string(limits.maxDepth) +
         ", maxPerSecond = " + std::to_string(limits.maxMessagesPerSecond) + ";\n";
}

// A character no JSON text starts with: the rest of the text names the limit a message broke.
constexpr const char* kDroppedMark = "\\u0000";

// In the page's world: the page's view of the handler. The message crosses worlds as JSON text,
// written within the limits so that a message too big stops early.
std::string pageSideScript(const char* handlerName, const ScriptMessageLimits& limits) {
  // The name goes unescaped between single quotes in the script, so it must hold no quote or
  // backslash.
  const std::string name = handlerName;
  // walk() counts as it writes and throws a limit's name as soon as one is passed; a cyclic
  // message ends that way too. With maxDepth 3, {a: {b: {c: 1}}} is too deep, as the 1 sits at
  // depth 4. Functions, undefined and non-finite numbers become null. When a getter throws an
  // Error, encode() gives null and nothing is sent. kDroppedMark is an escape in the script's
  // source and a single character when it runs.
  return "(() => {\n" + limitConstants(limits) + R"JS(
  const stringify = JSON.stringify, isArray = Array.isArray, keys = Object.keys;
  const dispatch = EventTarget.prototype.dispatchEvent, CustomEventType = CustomEvent;
  const root = document;
  const encode = (message) => {
    let values = 0, bytes = 0;
    const walk = (value, depth) => {
      if (++values > maxValues) throw 'value count';
      if (depth > maxDepth) throw 'nesting depth';
      if (value === null || value === undefined) return 'null';
      switch (typeof value) {
        case 'string':
          if ((bytes += value.length) > maxBytes) throw 'string size';
          return stringify(value);
        case 'number': return isFinite(value) ? stringify(value) : 'null';
        case 'boolean': return value ? 'true' : 'false';
        case 'object': break;
        default: return 'null';
      }
      let text = '';
      if (isArray(value)) {
        if (value.length > maxValues - values) throw 'value count';
        for (let i = 0; i < value.length; i++) text += (i ? ',' : '') + walk(value[i], depth + 1);
        return '[' + text + ']';
      }
      const names = keys(value);
      if (names.length > maxKeys) throw 'key count';
      for (let i = 0; i < names.length; i++) {
        if ((bytes += names[i].length) > maxBytes) throw 'string size';
        text += (i ? ',' : '') + stringify(names[i]) + ':' + walk(value[names[i]], depth + 1);
      }
      return '{' + text + '}';
    };
    try { return walk(message, 1); } catch (limit) {
      return typeof limit === 'string' ? ')JS" +
         kDroppedMark + R"JS(' + limit : null;
    }
  };
  const handler = Object.freeze({postMessage(message) {
    const text = encode(message);
    if (text !== null)
      dispatch.call(root, new CustomEventType(')JS" +
         eventName(handlerName) + R"JS(', {detail: text}));
  }});
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (handlers) { handlers[')JS" +
         name + R"JS('] = handler; return; }
  Object.defineProperty(window, 'webkit', {value: Object.freeze(
      {messageHandlers: Object.freeze({')JS" +
         name + R"JS(': handler})})});
})();)JS";
}

// In the bridge's world: measure again (the page may send anything), then post the message or
// the name of the limit it broke.
std::string worldSideScript(const char* handlerName, const ScriptMessageLimits& limits) {
  // With maxPerSecond 50, messages 1 to 50 of a window pass, the 51st sends 'message rate' and the
  // rest are dropped in silence until a second has gone by. The length test comes before
  // JSON.parse() to spare parsing a huge text: 1000 bytes and 100 values allow 6000 + 3200 = 9200
  // characters. A marked text is passed on only when it names one of limitNames, since the page
  // can dispatch the event itself. Text that is not JSON is dropped without a report.
  return "(() => {\n" + limitConstants(limits) + "  const handler = webkit.messageHandlers['" +
         handlerName + "'];\n  const eventName = '" + eventName(handlerName) + "';\n" +
         R"JS(  const limitNames = ['value count', 'nesting depth', 'string size', 'key count'];
  const over = (root) => {
    let values = 0, bytes = 0;
    const walk = (value, depth) => {
      if (++values > maxValues) return 'value count';
      if (depth > maxDepth) return 'nesting depth';
      if (typeof value === 'string') return (bytes += value.length) > maxBytes ? 'string size' : '';
      if (value === null || typeof value !== 'object') return '';
      if (Array.isArray(value)) {
        if (value.length > maxValues - values) return 'value count';
        for (const element of value) { const limit = walk(element, depth + 1); if (limit) return limit; }
        return '';
      }
      const names = Object.keys(value);
      if (names.length > maxKeys) return 'key count';
      for (const name of names) {
        if ((bytes += name.length) > maxBytes) return 'string size';
        const limit = walk(value[name], depth + 1);
        if (limit) return limit;
      }
      return '';
    };
    return walk(root, 1);
  };
  // A flood stops here, before it costs the browser anything.
  let windowStart = 0, posted = 0;
  const admitted = () => {
    const now = Date.now();
    if (now - windowStart >= 1000) { windowStart = now; posted = 0; }
    // The host hears of a flood once a second, as one message over its own rate.
    if (++posted === maxPerSecond + 1) handler.postMessage({dropped: 'message rate'});
    return posted <= maxPerSecond;
  };
  document.addEventListener(eventName, (event) => {
    const text = event.detail;
    if (typeof text !== 'string' || !admitted()) return;
    if (text.startsWith(')JS" +
         kDroppedMark + R"JS(')) {
      const limit = text.slice(1);
      if (limitNames.includes(limit)) handler.postMessage({dropped: limit});
      return;
    }
    // JSON text takes at most six bytes for each character of its strings, and few for the rest.
    if (text.length > 6 * maxBytes + 32 * maxValues) { handler.postMessage({dropped: 'string size'}); return; }
    let message;
    try { message = JSON.parse(text); } catch (e) { return; }
    const limit = over(message);
    handler.postMessage(limit ? {dropped: limit} : {message});
  }, true);
})();)JS";
}

// Into the named world, or the page's own when there is no name.
void addScript(WebKitUserContentManager* contentManager, const std::string& source,
               const char* worldName) {
  WebKitUserScript* script =
      worldName
          ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, worldName,
                                             nullptr, nullptr)
          : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(contentManager, script);
  // The manager holds its own reference.
  webkit_user_script_unref(script);
}

}  // namespace

void ScriptMessageBridge::install(WebKitUserContentManager* contentManager, const char* handlerName,
                                  const ScriptMessageLimits& limits) {
  // Registered in the bridge's world, where worldSideScript() looks the handler up in
  // webkit.messageHandlers.
  webkit_user_content_manager_register_script_message_handler(contentManager, handlerName,
                                                              kWorldName);
  addScript(contentManager, worldSideScript(handlerName, limits), kWorldName);
  addScript(contentManager, pageSideScript(handlerName, limits), nullptr);
}

void ScriptMessageBridge::uninstall(WebKitUserContentManager* contentManager,
                                    const char* handlerName) {
  webkit_user_content_manager_unregister_script_message_handler(contentManager, handlerName,
                                                                kWorldName);
  // Takes out all the manager's scripts, those added elsewhere too; a caller that still needs some
  // must add them again.
  webkit_user_content_manager_remove_all_scripts(contentManager);
}

ConvertedScriptMessage ScriptMessageBridge::unwrap(ConvertedScriptMessage received) {
  if (!received.value || !received.value->isMap()) return {std::nullopt, "form"};
  const Value& envelope = *received.value;
  // What a page sends lies one level down, so its own {dropped: 'x'} arrives as {message:
  // {dropped: 'x'}} and is not mistaken for a broken limit.
  if (envelope.contains("dropped")) return {std::nullopt, envelope.stringOr("dropped", "form")};
  if (!envelope.contains("message")) return {std::nullopt, "form"};
  return {envelope["message"], ""};
}

}  // namespace quill
