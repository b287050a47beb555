// A tile's questions take no press that was aimed at the page: a page can make a question
// appear, or move, under the user's click or key. Real pointer and key input through the X
// server, on the screen over the coordinator on virtual time.
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <gtkmm/eventcontrollerlegacy.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/channel/message_codec.h"
#include "base/utils/deliberate_answer_gate.h"
#include "screen_test.h"
#include "xdotool.h"

namespace quill {
namespace {

using testing::xdotool;

constexpr const char* kPage = "http://127.0.0.1:8080/app";

AppConfig twoProfiles() {
  AppConfig config;
  config.profiles = {{1, "Work", "#43A047"}, {2, "Home", "#1E88E5"}};
  return config;
}

// The window's name, as xdotool finds it: the screen names the window after the active page.
std::string windowPattern(Gtk::Widget& widget) {
  auto* window = dynamic_cast<Gtk::Window*>(widget.get_root());
  gchar* escaped = g_regex_escape_string(window ? window->get_title().c_str() : "", -1);
  std::string pattern = std::string("^") + escaped + "$";
  g_free(escaped);
  return pattern;
}

// The pointer to the middle of the widget, then the given xdotool commands.
bool pointerTo(Gtk::Widget& widget, std::vector<std::string> then) {
  GtkNative* native = gtk_widget_get_native(GTK_WIDGET(widget.gobj()));
  const graphene_point_t middle{widget.get_width() / 2.0f, widget.get_height() / 2.0f};
  graphene_point_t inWindow;
  if (!native ||
      !gtk_widget_compute_point(GTK_WIDGET(widget.gobj()), GTK_WIDGET(native), &middle, &inWindow))
    return false;
  double surfaceX = 0, surfaceY = 0;
  gtk_native_get_surface_transform(native, &surfaceX, &surfaceY);
  std::vector<std::string> arguments{"search",
                                     "--name",
                                     windowPattern(widget),
                                     "mousemove",
                                     "--window",
                                     "%1",
                                     std::to_string(std::lround(inWindow.x + surfaceX)),
                                     std::to_string(std::lround(inWindow.y + surfaceY))};
  arguments.insert(arguments.end(), then.begin(), then.end());
  return xdotool(arguments);
}

class QuestionPressDelayTest : public testing::ScreenTest {
 protected:
  QuestionPressDelayTest() : ScreenTest(twoProfiles()) {
    views.registerFactory("browser/webview_view",
                          [](const EmbeddedViewParameters& parameters) -> Gtk::Widget* {
                            return Gtk::make_managed<Gtk::Label>("web:" + parameters.tileId);
                          });
    // Sees every release before any widget does, whether or not a widget takes it.
    auto releases = Gtk::EventControllerLegacy::create();
    releases->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    releases->signal_event().connect(
        [this](const Glib::RefPtr<const Gdk::Event>& event) {
          const Gdk::Event::Type type = event->get_event_type();
          if (type == Gdk::Event::Type::BUTTON_RELEASE || type == Gdk::Event::Type::KEY_RELEASE)
            ++released;
          return false;
        },
        false);
    window.add_controller(releases);
  }

  // Two page tiles; the first is the active one, the second asks.
  void openTwoTiles() {
    harness->run(harness->app().browserController().openTile(kPage, 2));
    harness->run(harness->app().browserController().openTile(kPage, 1));
    first = *harness->app().tileManager().activeTileId();
    second = harness->app().tileManager().tiles()[1]->tileId;
    ASSERT_TRUE(until(
        [&] { return screen->tileArea().tileView(first) && screen->tileArea().tileView(second); }));
    harness->drawFrame();
    harness->settle();
    ASSERT_TRUE(until([&] { return window.is_active(); }));
  }
  TileView& view(const std::string& tileId) { return *screen->tileArea().tileView(tileId); }

 public:
  // The tile becomes the active one and its page's location question stands drawn.
  void showLocationQuestionIn(const std::string& tileId) {
    harness->app().tileManager().switchToTile(tileId);
    askForLocation(tileId);
    TilePromptBar& bar = view(tileId).promptBar();
    ASSERT_TRUE(until(
        [&] { return bar.actionButton("Allow") && bar.actionButton("Allow")->get_mapped(); }));
    settleFrames();
  }

  void askForLocation(const std::string& tileId) {
    harness->host.sendEvent("permissionRequest",
                            Value::map({{"tileId", tileId},
                                        {"requestId", ++requestId},
                                        {"url", kPage},
                                        {"permissions", Value::list({"geolocation"})}}));
  }
  void reportHung(const std::string& tileId, bool hung) {
    harness->host.sendEvent("pageResponsivenessChanged",
                            Value::map({{"tileId", tileId}, {"responsive", !hung}}));
  }
  void askToSave(const std::string& tileId) {
    harness->host.sendEvent("downloadEvent", Value::map({{"downloadId", "q"},
                                                         {"state", "started"},
                                                         {"tileId", tileId},
                                                         {"profileId", "2"},
                                                         {"url", "https://a.test/q.exe"},
                                                         {"suggestedName", "q.exe"},
                                                         {"totalBytes", std::int64_t{2'000}},
                                                         {"userGesture", false},
                                                         {"pageUrl", kPage}}));
  }

 protected:
  // What the host was told: answers to sites, saves and stopped pages, in order.
  std::vector<std::string> told() const {
    std::vector<std::string> list;
    for (const auto& call : harness->host.calls()) {
      if (call.method == "answerPermission")
        list.push_back(call.arguments["allow"].asBool() ? "allow" : "deny");
      if (call.method == "decideDownload")
        list.push_back(call.arguments.stringOr("destination").empty() ? "refuse" : "save");
      if (call.method == "stopPage") list.push_back("stop");
    }
    return list;
  }

  // Until the window has seen the input's release and done what it led to.
  void awaitRelease(int before) {
    ASSERT_TRUE(until([&] { return released > before; }));
    settleFrames();
  }

  // Every frame drawn: the question's place is final, and time may move on.
  void settleFrames() {
    for (int frame = 0; frame < 3; ++frame) {
      bool drawn = false;
      window.add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
        drawn = true;
        return false;
      });
      ASSERT_TRUE(until([&] { return drawn; }));
    }
  }

  std::string first, second;
  std::int64_t requestId = 0;
  int released = 0;
};

struct QuestionCase {
  const char* name;
  std::function<void(QuestionPressDelayTest&, const std::string& tileId)> raise;
  std::function<TilePromptBar&(TileView&)> bar;
  const char* risky;
  const char* safe;
  const char* safeAnswer;  // what the host hears for the safe answer, or "" for nothing
};

TEST_F(QuestionPressDelayTest, AClickAsTheQuestionAppearsIsRefusedAndOneAfterAMomentAnswers) {
  openTwoTiles();
  const std::vector<QuestionCase> cases = {
      {"permission",
       [](QuestionPressDelayTest& test, const std::string& tile) { test.askForLocation(tile); },
       [](TileView& tile) -> TilePromptBar& { return tile.promptBar(); }, "Allow", "Deny", "deny"},
      {"download",
       [](QuestionPressDelayTest& test, const std::string& tile) { test.askToSave(tile); },
       [](TileView& tile) -> TilePromptBar& { return tile.downloadQuestion(); }, "Save",
       "Don\u2019t Save", "refuse"},
      {"hung page",
       [](QuestionPressDelayTest& test, const std::string& tile) { test.reportHung(tile, true); },
       [](TileView& tile) -> TilePromptBar& { return tile.hungPagePrompt(); }, "Stop page", "Wait",
       ""},
  };
  for (const QuestionCase& question : cases) {
    SCOPED_TRACE(question.name);
    harness->host.clearCalls();
    harness->app().tileManager().switchToTile(first);
    question.raise(*this, second);
    TilePromptBar& bar = question.bar(view(second));
    ASSERT_TRUE(until([&] {
      return bar.actionButton(question.risky) && bar.actionButton(question.risky)->get_mapped();
    }));
    settleFrames();
    // The click the page was waiting for lands on the answer as it appears.
    const int releasedBefore = released;
    ASSERT_TRUE(pointerTo(*bar.actionButton(question.risky), {"click", "1"}));
    awaitRelease(releasedBefore);
    EXPECT_TRUE(bar.get_visible());

    harness->loop.advance(DeliberateAnswerGate::kSettleTime);
    ASSERT_TRUE(pointerTo(*bar.actionButton(question.safe), {"click", "1"}));
    ASSERT_TRUE(until([&] { return !bar.get_visible(); }));
    const std::vector<std::string> expected = *question.safeAnswer
                                                  ? std::vector<std::string>{question.safeAnswer}
                                                  : std::vector<std::string>{};
    EXPECT_TRUE(until([&] { return told() == expected; }));
    EXPECT_EQ(told(), expected);
    reportHung(second, false);
  }
}

TEST_F(QuestionPressDelayTest, APressBegunBeforeTheQuestionSettledDoesNotAnswerOnRelease) {
  openTwoTiles();
  askForLocation(second);
  TilePromptBar& bar = view(second).promptBar();
  ASSERT_TRUE(
      until([&] { return bar.actionButton("Allow") && bar.actionButton("Allow")->get_mapped(); }));
  settleFrames();
  ASSERT_TRUE(pointerTo(*bar.actionButton("Allow"), {"mousedown", "1"}));
  ASSERT_TRUE(until([&] { return harness->app().tileManager().activeTileId() == second; }));
  settleFrames();
  harness->loop.advance(DeliberateAnswerGate::kSettleTime);
  const int releasedBefore = released;
  ASSERT_TRUE(xdotool({"mouseup", "1"}));
  awaitRelease(releasedBefore);
  ASSERT_TRUE(pointerTo(*bar.actionButton("Deny"), {"click", "1"}));
  ASSERT_TRUE(until([&] { return !bar.get_visible(); }));
  EXPECT_EQ(told(), std::vector<std::string>{"deny"});
}

// The page raises a second question above a settled one, which moves it under the pointer.
TEST_F(QuestionPressDelayTest, AQuestionThatMovesWaitsAgain) {
  openTwoTiles();
  ASSERT_NO_FATAL_FAILURE(showLocationQuestionIn(second));
  TilePromptBar& bar = view(second).promptBar();
  harness->loop.advance(DeliberateAnswerGate::kSettleTime);
  double topBefore = 0, topAfter = 0, x = 0;
  ASSERT_TRUE(bar.actionButton("Allow")->translate_coordinates(window, 0, 0, x, topBefore));

  reportHung(second, true);
  ASSERT_TRUE(until([&] { return view(second).hungPagePrompt().get_mapped(); }));
  settleFrames();
  ASSERT_TRUE(bar.actionButton("Allow")->translate_coordinates(window, 0, 0, x, topAfter));
  ASSERT_GT(topAfter, topBefore) << "the question moved down";
  const int releasedBefore = released;
  ASSERT_TRUE(pointerTo(*bar.actionButton("Allow"), {"click", "1"}));
  awaitRelease(releasedBefore);
  harness->loop.advance(DeliberateAnswerGate::kSettleTime);
  ASSERT_TRUE(pointerTo(*bar.actionButton("Deny"), {"click", "1"}));
  ASSERT_TRUE(until([&] { return !bar.get_visible(); }));
  EXPECT_EQ(told(), std::vector<std::string>{"deny"});
}

// Keys need a press of their own after the question settled: one held down from before, or
// its auto-repeat, answers nothing.
TEST_F(QuestionPressDelayTest, OnlyAFreshKeyAfterTheQuestionSettledAnswers) {
  openTwoTiles();
  ASSERT_NO_FATAL_FAILURE(showLocationQuestionIn(second));
  TilePromptBar& bar = view(second).promptBar();
  ASSERT_TRUE(bar.actionButton("Allow")->grab_focus());
  // Down while the question settles, then repeating after it has.
  ASSERT_TRUE(xdotool({"keydown", "space"}));
  settleFrames();
  harness->loop.advance(DeliberateAnswerGate::kSettleTime);
  ASSERT_TRUE(xdotool({"keydown", "space"}));
  const int releasedBefore = released;
  ASSERT_TRUE(xdotool({"keydown", "space"}));
  ASSERT_TRUE(xdotool({"keyup", "space"}));
  awaitRelease(releasedBefore);
  ASSERT_TRUE(until([&] { return bar.actionButton("Deny")->grab_focus(); }));
  ASSERT_TRUE(xdotool({"key", "space"}));
  ASSERT_TRUE(until([&] { return !bar.get_visible(); }));
  EXPECT_EQ(told(), std::vector<std::string>{"deny"});
}

}  // namespace
}  // namespace quill
