/*
 * Checks the parts that surround a tile's web view one at a time, without loading a page. Those
 * that report to the app do so through a callback, which the tests use to collect SentEvent
 * records and compare them in order. Time is virtual where a part waits for an interval, so
 * nothing is sent until the test advances the loop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/normalised_uri.h"
#include "host/page_opening_gate.h"
#include "host/page_text_reporter.h"
#include "host/profile_web_contexts.h"
#include "host/signal_connection.h"
#include "virtual_event_loop.h"

namespace quill {
namespace {

TEST(SignalConnection, DisconnectsWhenItGoesAndKeepsTheInstanceUntilThen) {
  GObject* object = G_OBJECT(g_simple_action_new("a", nullptr));
  int calls = 0;
  // The plus turns the lambda into a plain function pointer, which G_CALLBACK can cast; a closure
  // object could not be cast so.
  auto count = +[](GSimpleAction*, GVariant*, gpointer data) { ++*static_cast<int*>(data); };
  {
    SignalConnection connection(object,
                                g_signal_connect(object, "activate", G_CALLBACK(count), &calls));
    // Both objects end with this scope, but the handler id may be disconnected only once, so the
    // move has to leave the first one with nothing to do.
    SignalConnection moved(std::move(connection));
    g_object_unref(object);  // the connection's reference keeps it
    ASSERT_TRUE(G_IS_OBJECT(object));
    // Takes a reference back while the connection still holds its own, so that the object outlives
    // the scope and can be activated once more after it.
    g_object_ref(object);
    g_action_activate(G_ACTION(object), nullptr);
    EXPECT_EQ(calls, 1);
  }
  g_action_activate(G_ACTION(object), nullptr);
  EXPECT_EQ(calls, 1) << "no handler after the connection went (the moved-from one too)";
  g_object_unref(object);
}

struct SentEvent {
  std::string method;
  Value arguments;
};

class PageOpeningGateTest : public ::testing::Test {
 protected:
  PageOpeningGate::Profiles profiles{{ProfileId(1), "Personal"}, {ProfileId(2), "Work"}};
  HostLog log;
  std::vector<SentEvent> sent;
  // Declared last because it is built from the members above and its callback writes to sent.
  PageOpeningGate gate{"t1", ProfileId(1), profiles, log,
                       [this](const char* method, Value arguments) {
                         sent.push_back({method, std::move(arguments)});
                       }};
};

TEST_F(PageOpeningGateTest, AFreshKeyIsAnActionItsRepeatsAndModifiersAreNot) {
  // A key counts as held from its press to its release, and only the press that begins this is an
  // action. The flag marks a modifier, which is not one even when fresh.
  EXPECT_TRUE(gate.keyPressed(38, false));
  EXPECT_FALSE(gate.keyPressed(38, false)) << "held down: a repeat";
  gate.keyReleased(38);
  EXPECT_TRUE(gate.keyPressed(38, false)) << "pressed again";
  EXPECT_FALSE(gate.keyPressed(37, true)) << "a modifier";
  // Key 39 gets no release, as when the focus moves away while it is down. Unless pressed()
  // cleared the held keys, its next press would be taken for a repeat.
  gate.keyPressed(39, false);
  gate.pressed();
  EXPECT_TRUE(gate.keyPressed(39, false)) << "a press forgets keys released elsewhere";
}

TEST_F(PageOpeningGateTest, ALinkTileRequestNamesItsSourcePlacementAndProfile) {
  gate.requestLinkTile("https://a.test/", LinkTilePlacement::background);
  // A request without a profile leaves profileId null in the message, and a given one is sent as
  // text, here "2".
  gate.requestLinkTile("https://b.test/", LinkTilePlacement::foreground, ProfileId(2));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].method, "newTileRequest");
  EXPECT_EQ(sent[0].arguments.stringOr("sourceTileId"), "t1");
  EXPECT_EQ(sent[0].arguments.stringOr("url"), "https://a.test/");
  EXPECT_TRUE(sent[0].arguments["background"].asBool());
  EXPECT_TRUE(sent[0].arguments["profileId"].isNull()) << "the source tile's profile";
  EXPECT_FALSE(sent[1].arguments["background"].asBool());
  EXPECT_EQ(sent[1].arguments.stringOr("profileId"), "2");
}

TEST(PageTextReporter, SendsTheLatestTextsOnceAnIntervalCutAndOnlyWhenChanged) {
  testing::VirtualEventLoop loop;
  std::vector<SentEvent> sent;
  PageTextReporter texts("t1", loop, [&](const char* method, Value arguments) {
    sent.push_back({method, std::move(arguments)});
  });
  // A hundred titles and a link within one interval become two messages: each kind keeps just its
  // latest text, so title 99 replaces the 99 before it.
  for (int i = 0; i < 100; ++i) texts.titleChanged(("title " + std::to_string(i)).c_str());
  texts.hoveredLinkChanged("https://a.test/");
  EXPECT_TRUE(sent.empty()) << "not before the interval";
  loop.advance(PageTextReporter::kInterval);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].method, "titleChanged");
  EXPECT_EQ(sent[0].arguments.stringOr("title"), "title 99");
  EXPECT_EQ(sent[0].arguments.stringOr("tileId"), "t1");
  EXPECT_EQ(sent[1].method, "linkHovered");
  EXPECT_EQ(sent[1].arguments.stringOr("url"), "https://a.test/");

  // This equals the title last sent, so only the link's change goes out and the count rises from 2
  // to 3, not to 4.
  texts.titleChanged("title 99");
  texts.hoveredLinkChanged(nullptr);
  loop.advance(PageTextReporter::kInterval);
  ASSERT_EQ(sent.size(), 3u) << "an unchanged title is not sent again";
  EXPECT_EQ(sent[2].method, "linkHovered");
  // The fallback "x" tells an empty url, which is what a null link is sent as, from a missing one.
  EXPECT_EQ(sent[2].arguments.stringOr("url", "x"), "") << "the pointer left the link";

  texts.titleChanged(std::string(PageTextReporter::kMaxPageTextBytes + 10, 'a').c_str());
  loop.advance(PageTextReporter::kInterval);
  ASSERT_EQ(sent.size(), 4u);
  // The ellipsis takes three bytes in UTF-8, so together with the letters it fills
  // kMaxPageTextBytes exactly.
  EXPECT_EQ(sent[3].arguments.stringOr("title"),
            std::string(PageTextReporter::kMaxPageTextBytes - 3, 'a') + "\u2026");
}

TEST(ProfileWebContexts, EachProfileHasOneContextOfItsOwnMadeOnFirstUse) {
  const WebProcessMemoryLimit limit;
  ProfileWebContexts contexts(limit);
  std::vector<WebKitWebContext*> created;
  contexts.setContextCreated([&](WebKitWebContext* context) {
    created.push_back(context);
    // This runs inside contextFor(), before it returns, so the context has to be recorded under
    // its profile before the callback is called.
    EXPECT_EQ(contexts.profileOf(context), ProfileId(2)) << "known to whoever is told of it";
  });
  // existing() only looks and makes nothing; the context comes with the first contextFor(), and
  // the second call returns the same one, so the callback is told once.
  EXPECT_EQ(contexts.existing(ProfileId(2)), nullptr);
  WebKitWebContext* second = contexts.contextFor(ProfileId(2));
  EXPECT_EQ(contexts.contextFor(ProfileId(2)), second);
  EXPECT_EQ(contexts.existing(ProfileId(2)), second);
  ASSERT_EQ(created.size(), 1u);
  // The callback expects profile 2, so it is removed before profile 1 gets its context.
  contexts.setContextCreated(nullptr);
  WebKitWebContext* first = contexts.contextFor(ProfileId(1));
  EXPECT_NE(first, second);
  EXPECT_NE(first, webkit_web_context_get_default()) << "never the context other programs share";
  EXPECT_EQ(contexts.profileOf(first), ProfileId(1));
  EXPECT_EQ(contexts.profileOf(webkit_web_context_get_default()), std::nullopt);
  EXPECT_EQ(webkit_web_context_get_cache_model(first),
            webkit_web_context_get_cache_model(webkit_web_context_get_default()));
}

TEST(NormalisedUri, NamesAnAddressAsWebKitWouldAndNothingForText) {
  struct Case {
    std::string text;
    std::optional<std::string> expected;
  };
  // Scheme letters become lower case and a port goes when it is the scheme's default, 80 for http
  // and 443 for https, while 8080 stays. The escape %20 is not decoded, and text that is no
  // absolute address gives nullopt, as does empty text.
  const std::vector<Case> cases = {
      {"HTTP://example.test:80/a", "http://example.test/a"},
      {"https://example.test:443/", "https://example.test/"},
      {"http://example.test:8080/a%20b", "http://example.test:8080/a%20b"},
      {"about:blank", "about:blank"},
      {"not a url", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(normalisedUri(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace quill
