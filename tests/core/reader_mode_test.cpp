/*
 * Drives the reader view by key presses and direct calls against a fake host, and checks what the
 * host is asked to do. The work goes in two halves: press() or toggle() makes the app call
 * showReader or leaveReader, and the reader counts as shown only after hostSays() sends the
 * readerState event back. A test has to play the host's part itself, in that order. The loop is
 * settled after each half, so that the checks see finished work.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_harness.h"
#include "core/page/reader_mode.h"
#include "temp_home.h"

namespace quill {
namespace {

using testing::AppHarness;

class ReaderModeTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    harness_.start();
    harness_.run(harness_.app().browserController().openTile("https://a/"));
    tileId_ = *harness_.app().tileManager().activeTileId();
  }
  // Sends the whole stroke, Control down first and up last, and returns whether the app took the
  // key's press. Control reaches the app only through its own key events, while Alt travels as a
  // flag on the key.
  bool press(const std::string& label, bool control, bool alt) {
    if (control) harness_.keyboard.dispatch({KeyEvent::Type::down, "Control_L", "", false});
    KeyEvent key{KeyEvent::Type::down, label, "", false};
    key.alt = alt;
    const bool taken = harness_.keyboard.dispatch(key);
    key.type = KeyEvent::Type::up;
    harness_.keyboard.dispatch(key);
    if (control) harness_.keyboard.dispatch({KeyEvent::Type::up, "Control_L", "", false});
    harness_.settle();
    return taken;
  }
  // Picks the reader's calls out of the host's log in the order they were made, each as the method
  // name, a space and the tile id.
  std::vector<std::string> readerCalls() {
    std::vector<std::string> calls;
    for (const auto& call : harness_.host.calls()) {
      if (call.method == "showReader" || call.method == "leaveReader")
        calls.push_back(call.method + " " + call.arguments.stringOr("tileId"));
    }
    return calls;
  }
  void hostSays(bool shown, const std::string& problem = "") {
    harness_.host.sendEvent(
        "readerState", Value::map({{"tileId", tileId_}, {"shown", shown}, {"problem", problem}}));
    harness_.settle();
  }

  AppHarness harness_;
  std::string tileId_;
};

TEST_F(ReaderModeTest, ControlAltROpensTheReaderAndEscapeOrTheKeyAgainLeavesIt) {
  ReaderMode& reader = harness_.app().readerMode();
  EXPECT_FALSE(press("Escape", false, false)) << "Escape stays the page's while no reader shows";
  EXPECT_FALSE(press("R", false, true)) << "Alt+R alone is the page's access key";
  EXPECT_TRUE(press("R", true, true));
  EXPECT_EQ(readerCalls(), std::vector<std::string>{"showReader " + tileId_});
  EXPECT_FALSE(reader.shown(tileId_)) << "shown once the host says so";
  hostSays(true);
  EXPECT_TRUE(reader.shown(tileId_));

  EXPECT_TRUE(press("Escape", false, false));
  EXPECT_EQ(readerCalls().back(), "leaveReader " + tileId_);
  hostSays(false);
  EXPECT_FALSE(reader.shown(tileId_));

  EXPECT_TRUE(press("R", true, true));
  hostSays(true);
  EXPECT_TRUE(press("R", true, true)) << "the key again leaves it";
  EXPECT_EQ(readerCalls().back(), "leaveReader " + tileId_);
  // Open, leave, open, leave: one call for each stroke that was taken, and none for the two
  // refused at the start.
  EXPECT_EQ(readerCalls().size(), 4u);
  for (const auto& call : harness_.host.calls())
    EXPECT_NE(call.method, "reload") << "Ctrl+Alt+R is no Ctrl+R";
}

TEST_F(ReaderModeTest, APageWithNothingToReadSaysWhyUntilTheNextTry) {
  ReaderMode& reader = harness_.app().readerMode();
  reader.toggle(tileId_);
  harness_.settle();
  hostSays(false, "This page has no article to read");
  EXPECT_FALSE(reader.shown(tileId_));
  EXPECT_EQ(reader.problem(tileId_), "This page has no article to read");
  reader.toggle(tileId_);
  harness_.settle();
  EXPECT_EQ(reader.problem(tileId_), "") << "a new try starts without the old answer";
}

TEST_F(ReaderModeTest, AReaderShownIsDrawnAgainInTheLookInForceAndANewOneOpensInIt) {
  ReaderMode& reader = harness_.app().readerMode();
  auto showCalls = [&] {
    std::vector<ShowReaderArguments> shows;
    for (const auto& call : harness_.host.calls()) {
      if (call.method == "showReader") shows.push_back(ShowReaderArguments::decode(call.arguments));
    }
    return shows;
  };
  // Set before there is a reader, the look has to be remembered without a call to the host; the
  // opening below picks it up.
  reader.setDark(true);
  EXPECT_TRUE(showCalls().empty()) << "no reader shows, none is drawn";
  reader.toggle(tileId_);
  harness_.settle();
  hostSays(true);
  ASSERT_EQ(showCalls().size(), 1u);
  EXPECT_TRUE(showCalls()[0].dark) << "opened in the look in force";

  reader.setDark(true);
  harness_.settle();
  EXPECT_EQ(showCalls().size(), 1u) << "the same look draws nothing again";
  reader.setDark(false);
  harness_.settle();
  // The change from dark to light is sent as a second showReader for the same tile, now with dark
  // false.
  ASSERT_EQ(showCalls().size(), 2u);
  EXPECT_EQ(showCalls()[1], (ShowReaderArguments{tileId_, false, ReaderMode::kFontSize}));
}

TEST_F(ReaderModeTest, EscapeClosesTheFindBarFirstAndLeavesTheReaderOnlyWhenPressedAgain) {
  ReaderMode& reader = harness_.app().readerMode();
  EXPECT_TRUE(press("R", true, true));
  hostSays(true);
  EXPECT_TRUE(press("F", true, false));
  const auto bar = harness_.app().pageTools().findBar(tileId_);
  ASSERT_TRUE(bar->isOpen());

  EXPECT_TRUE(press("Escape", false, false));
  EXPECT_FALSE(bar->isOpen());
  EXPECT_EQ(readerCalls(), std::vector<std::string>{"showReader " + tileId_})
      << "the key that closed the bar went no further";

  // With the bar closed, the same key now falls through to the reader.
  EXPECT_TRUE(press("Escape", false, false));
  EXPECT_EQ(readerCalls().back(), "leaveReader " + tileId_);
  hostSays(false);
  EXPECT_FALSE(reader.shown(tileId_));
}

}  // namespace
}  // namespace quill
