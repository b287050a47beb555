/*
 * Sends method calls to the host by name and checks three things: the reply, what changed in the
 * manager, and the events that come back. The argument tests need no page, since missing or wrong
 * values are settled before a web view matters. The script and click tests load a page from the
 * local server first, and they wait for its finish before they use it. Events are kept for the
 * whole test, so a mark taken beforehand separates new ones from old.
 */
#include "host_fixture.h"
#include "xdotool.h"

namespace quill {
namespace {

using testing::HostTest;
using testing::TestHttpServer;

// Turns the three kinds of reply into one text, so that a table can hold the expected outcome. A
// failure gives its own code, such as bad_args or no_webview.
std::string failureCode(const MethodResponse& response) {
  if (auto* failure = std::get_if<MethodFailure>(&response)) return failure->code;
  if (std::holds_alternative<MethodNotImplemented>(response)) return "not-implemented";
  return "success";
}

class DispatcherTest : public HostTest {};

// The arguments are checked before the method name: unknownMethod without a map is bad_args, with
// a map it is not-implemented. A list or a map with a number as key counts as no map. Commands for
// an unknown tile succeed without effect, while calls that owe a result answer no_webview.
TEST_F(DispatcherTest, ArgumentRulesOfEveryCall) {
  ValueMap numberKeys;
  numberKeys.push_back({Value(1), Value("x")});
  struct Case {
    const char* method;
    Value arguments;
    std::string expected;
  } cases[] = {
      {"reload", Value(), "bad_args"},
      {"toggleMaximize", Value(), "bad_args"},
      {"unknownMethod", Value(), "bad_args"},
      {"navigate", Value::list({1}), "bad_args"},
      {"navigate", Value(std::move(numberKeys)), "bad_args"},
      {"unknownMethod", Value::map({{"tileId", ""}}), "not-implemented"},
      {"reload", Value::map({{"tileId", "nobody"}}), "success"},
      {"goBack", Value::map({{"tileId", "nobody"}}), "success"},
      {"stopLoading", Value::map({{"tileId", 5}}), "success"},
      {"navigate", Value::map({{"tileId", "nobody"}, {"url", "https://x/"}}), "success"},
      {"executeJS", Value::map({{"tileId", "nobody"}, {"script", "1"}}), "success"},
      {"executeJSWithResult", Value::map({{"tileId", "nobody"}}), "no_webview"},
      {"fetchRegistry", Value::map({{"tileId", "nobody"}}), "no_webview"},
      {"clearCredentials", Value::map({{"tileId", ""}}), "success"},
      {"toggleMaximize", Value::map({{"tileId", ""}}), "success"},
  };
  for (Case& c : cases) {
    EXPECT_EQ(failureCode(call(c.method, c.arguments)), c.expected)
        << c.method << " " << c.arguments.toText();
  }
  // The table calls toggleMaximize twice; the call without arguments was turned down and must not
  // have toggled anything.
  EXPECT_EQ(maximizeToggles, 1);
  const auto failure = std::get<MethodFailure>(call("reload", Value()));
  EXPECT_EQ(failure.message, Value("Missing args"));
  EXPECT_TRUE(failure.details.isNull());
}

TEST_F(DispatcherTest, WrongKindsCountAsAbsent) {
  // Off at the start, so that the next call shows a change. The text "false" is no boolean and is
  // treated as if the key were missing, and a missing value means on.
  log.setEnabled(false);
  call("setLoggingEnabled", Value::map({{"enabled", "false"}}));
  EXPECT_TRUE(log.enabled());
  call("setLoggingEnabled", Value::map({{"enabled", false}}));
  EXPECT_FALSE(log.enabled());
  // The number 2 is not the text "2", so the tile gets the default profile 1 instead of profile 2.
  call("createWebView", Value::map({{"tileId", "t"}, {"profileId", 2}}));
  EXPECT_EQ(manager->profileIdOf(manager->webView("t")), ProfileId(1));
  EXPECT_TRUE(std::holds_alternative<MethodSuccess>(
      call("clearAllWebsiteData", Value::map({{"tileId", ""}, {"profileIds", Value::list({})}}))));
}

TEST_F(DispatcherTest, AProfileIdIsItsDecimalTextAndAnyOtherTextNamesTheDefaultProfile) {
  const std::pair<Value, ProfileId> cases[] = {
      {Value("2"), ProfileId(2)},   {Value("10"), ProfileId(10)}, {Value("+2"), ProfileId(1)},
      {Value("two"), ProfileId(1)}, {Value(""), ProfileId(1)},    {Value(), ProfileId(1)},
  };
  int tile = 0;
  for (const auto& [id, expected] : cases) {
    const std::string tileId = "t" + std::to_string(tile++);
    Value arguments = Value::map({{"tileId", tileId}});
    // The null case leaves the key out altogether, which is another thing than sending an empty
    // text.
    if (!id.isNull()) arguments.set("profileId", id);
    call("createWebView", arguments);
    EXPECT_EQ(manager->profileIdOf(manager->webView(tileId)).number(), expected.number())
        << id.toText();
    call("disposeWebView", Value::map({{"tileId", tileId}}));
  }
  call("setProfiles",
       Value::map({{"tileId", ""},
                   {"profiles", ValueList{Value::map({{"id", "2"}, {"label", "Work"}}),
                                          Value::map({{"id", "work"}, {"label", "Bad"}})}}}));
  ASSERT_EQ(manager->profiles().size(), 1u) << "an entry without a decimal id is left out";
  EXPECT_EQ(manager->profileLabel(ProfileId(2)), "Work");
  EXPECT_EQ(manager->profileLabel(ProfileId(3)), "3") << "no label known: the id";
}

TEST_F(DispatcherTest, ScriptResultsAndRegistryMessages) {
  server.handle("/titled", [](SoupServerMessage* m) {
    TestHttpServer::respond(m, 200,
                            "<html><head><title>Registry</title></head><body></body></html>");
  });
  call("createWebView", Value::map({{"tileId", "t"}, {"url", server.url("/titled")}}));
  ASSERT_TRUE(waitForState("t", "finish"));
  struct Case {
    const char* script;
    std::string expected;
  } cases[] = {
      {"document.title", "Registry"}, {"'42'", "42"},
      {"1 + 1", "error:js_error"},    {"var z = 1;", ""},
      {"Promise.resolve(1)", ""},     {"throw new Error('boom')", "error:js_error"},
  };
  // Text comes back as it is, while a number is an error: 1 + 1 does not become "2". A statement
  // without a value and a promise both give an empty text; the promise is not waited for.
  for (const Case& c : cases) EXPECT_EQ(evaluate("t", c.script), c.expected) << c.script;
  const auto unsupported = std::get<MethodFailure>(
      call("executeJSWithResult", Value::map({{"tileId", "t"}, {"script", "1 + 1"}})));
  // An unsupported result and a thrown error share the code js_error, so the message is what tells
  // them apart.
  EXPECT_EQ(unsupported.message, Value("Unsupported JS result"));
  const auto thrown = std::get<MethodFailure>(
      call("fetchRegistry", Value::map({{"tileId", "t"}, {"script", "throw new Error('boom')"}})));
  EXPECT_NE(thrown.message.asString().find("boom"), std::string::npos);

  // The entries of a posted object are passed on beside a `changed` entry, which is true unless
  // the page sets it itself. A body that is no object, such as plain text, leaves `changed` alone.
  struct Message {
    const char* body;
    Value expected;
  } messages[] = {
      {"{version: 3, list: [1, 'a'], nested: {ok: true}}",
       Value::map({{"changed", true},
                   {"version", 3},
                   {"list", Value::list({1, "a"})},
                   {"nested", Value::map({{"ok", true}})}})},
      {"'plain text'", Value::map({{"changed", true}})},
      {"{changed: false}", Value::map({{"changed", false}})},
  };
  for (const Message& m : messages) {
    const std::size_t mark = events.size();
    evaluate("t", std::string("window.webkit.messageHandlers.registryChanged.postMessage(") +
                      m.body + "); 'sent'");
    auto event =
        waitForEvent([](const MethodCall& e) { return e.method == "registryChanged"; }, mark);
    ASSERT_TRUE(event) << m.body;
    Value received = event->arguments;
    // Key order of a page's object is the engine's: compare entry by entry.
    for (const auto& entry : m.expected.asMap())
      EXPECT_EQ(received[entry.key.asString()], entry.value)
          << m.body << " " << entry.key.asString();
    // The loop above looks up expected entries and would not notice an extra one; the equal size
    // rules that out.
    EXPECT_EQ(received.asMap().size(), m.expected.asMap().size()) << m.body;
  }
  const std::size_t mark = events.size();
  EXPECT_EQ(evaluate("t", "typeof window.webkit.messageHandlers.other"), "undefined");
  // A fixed time only to show that no message comes.
  testing::iterateUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(std::count_if(events.begin() + static_cast<std::ptrdiff_t>(mark), events.end(),
                          [](const MethodCall& e) { return e.method == "registryChanged"; }),
            0);
}

TEST_F(DispatcherTest, ClickInAWebViewReportsFocusAfterThePageGotIt) {
  server.handle("/click", [](SoupServerMessage* m) {
    TestHttpServer::respond(m, 200,
                            "<body style='margin:0;height:100vh' "
                            "onmousedown='window.clicks=(window.clicks||0)+1'></body>");
  });
  embed("clicked", server.url("/click"));
  ASSERT_TRUE(waitForState("clicked", "finish"));
  // Allocated, not only mapped: a view of size 0 is never what the pointer is over.
  ASSERT_TRUE(testing::iterateUntil(
      [&] { return gtk_widget_get_width(GTK_WIDGET(manager->webView("clicked"))) > 0; }));
  ASSERT_TRUE(testing::iterateUntil([&] { return window.is_active(); }));
  // A real click through X, in the middle of the window. Only visible windows: the window of the
  // test before may still be known to the X server for a moment.
  ASSERT_TRUE(testing::xdotool({"search", "--onlyvisible", "--name", "quill-host-test", "mousemove",
                                "--window", "%1", "200", "200", "click", "1"}));
  auto focus = waitForEvent([](const MethodCall& e) { return e.method == "webviewFocus"; });
  ASSERT_TRUE(focus);
  EXPECT_EQ(focus->arguments, Value::map({{"tileId", "clicked"}}));
  // Asked again until it holds, because the page counts the click in its own process. Exactly 1:
  // the click must be neither swallowed nor delivered twice.
  EXPECT_TRUE(testing::iterateUntil([&] {
    return evaluate("clicked", "String(window.clicks)") == "1";
  })) << "the page got the click too";
}

}  // namespace
}  // namespace quill
