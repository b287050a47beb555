/*
 * Feeds key events into a keyboard hub and checks what the hotkey manager makes of them: commands
 * on tiles, layouts and bars, callbacks for help, settings, history and the address field, and
 * digit sequences that focus or move a tile. Browser calls travel over an in-process channel to a
 * fake host, which records them. Time is virtual, so timeouts fire only when a test advances the
 * loop. Several tests replace the manager through refreshHotkeys, and the log lines serve as
 * evidence of paths that change nothing else.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/hotkeys/hotkey_manager.h"
#include "fake_host.h"
#include "log_capture.h"
#include "recording_probes.h"
#include "virtual_event_loop.h"

namespace quill {
namespace {

using std::chrono::milliseconds;

KeyEvent down(const std::string& label, const std::string& character = "") {
  return {KeyEvent::Type::down, label, character, false};
}
KeyEvent up(const std::string& label) {
  return {KeyEvent::Type::up, label, "", false};
}
// Sent while a key is held down; it has its own type so that a held key can be told from a second
// press.
KeyEvent repeat(const std::string& label) {
  return {KeyEvent::Type::repeat, label, "", false};
}

class HotkeyManagerTest : public ::testing::Test {
 protected:
  // The manager is built in the constructor body, when each member below exists, the log capture
  // included. What it logs from its first moment on is therefore captured.
  HotkeyManagerTest() { manager = std::make_unique<HotkeyManager>(targets, HotkeyConfig{}); }

  // Control held, the key pressed and released; returns whether the press was handled.
  bool withControl(const std::string& label) {
    keyboard.dispatch(down("Control_L"));
    // Only T gets its character here; the other keys come with an empty one, so their commands
    // have to be found by label.
    const bool handled = keyboard.dispatch(down(label, label == "T" ? "t" : ""));
    keyboard.dispatch(up(label));
    keyboard.dispatch(up("Control_L"));
    // Opening a tile finishes on the loop, so pending work is run before the caller looks at the
    // result. The returned value is that of the key press alone, not of its release.
    loop.runPending();
    return handled;
  }

  std::vector<std::string> tileUrls() const {
    std::vector<std::string> urls;
    for (const auto& tile : tiles.tiles()) urls.push_back(tile->url);
    return urls;
  }

  void openTiles(int count) {
    for (int i = count; i >= 1; --i) {
      Task<void> opening = browser.openTile("https://" + std::to_string(i) + "/");
      loop.runUntil([&] { return opening.isReady(); });
    }
    loop.runPending();
    tiles.switchToIndex(count - 1);
  }

  // Compares whole lines over the log since the test began, as nothing clears it. A check that a
  // line is absent must therefore come before any step that rightly logs it.
  bool hasLine(const std::string& line) const {
    return std::find(log.lines().begin(), log.lines().end(), line) != log.lines().end();
  }

  testing::VirtualEventLoop loop;
  // The app's side and the fake host hold the two ends of this one channel on the same loop, which
  // is how a browser command shows up in fake.calls().
  InProcessChannel channel{"browser/webview", loop};
  testing::FakeHost fake{channel.hostEnd(), loop};
  WebViewHost host{channel.appEnd(), loop};
  TileManager tiles{4};
  LayoutManager layouts{LayoutConfig{}};
  testing::RecordingProbes probes;
  BrowserController browser{tiles, host, loop, 1, probes};
  UiVisibilityState visibility;
  KeyboardHub keyboard;
  int helpOpened = 0;
  int addressFieldFocused = 0;
  // Takes the objects above, so they have to be declared before it; being declared earlier, they
  // also outlive it.
  HotkeyTargets targets{loop,
                        keyboard,
                        browser,
                        layouts,
                        tiles,
                        visibility,
                        [this] { ++helpOpened; },
                        [this] { ++addressFieldFocused; },
                        [this] { ++settingsOpened; },
                        [this] { ++reopenRequests; },
                        {},
                        [this] { ++historyOpened; }};
  // These counters are initialised after targets, whose callbacks reach them through this. That
  // works because the callbacks run only on a key press, long after construction.
  int settingsOpened = 0;
  int historyOpened = 0;
  int reopenRequests = 0;
  std::unique_ptr<HotkeyManager> manager;
  testing::LogCapture log;
};

TEST_F(HotkeyManagerTest, CommandsRunWithControlAndAreReportedHandled) {
  EXPECT_TRUE(withControl("T"));
  EXPECT_EQ(tiles.count(), 1u);
  EXPECT_TRUE(withControl("L"));
  EXPECT_EQ(layouts.currentLayoutName(), "split-horizontal");
  EXPECT_TRUE(withControl("E"));
  EXPECT_FALSE(visibility.topBarVisible());
  EXPECT_TRUE(withControl("H"));
  EXPECT_EQ(helpOpened, 1);
  // Opening the tile made host calls of its own; dropping them makes reload the first call
  // recorded below.
  fake.clearCalls();
  EXPECT_TRUE(withControl("R"));
  EXPECT_TRUE(withControl("["));
  EXPECT_TRUE(withControl("]"));
  EXPECT_TRUE(withControl("W"));
  // The tile is closed by now, so its id is taken from the first recorded call rather than from
  // the tile list.
  const std::string id = fake.calls().at(0).arguments.stringOr("tileId");
  EXPECT_EQ(fake.callSummary(),
            (std::vector<std::string>{"reload " + id, "goBack " + id, "goForward " + id,
                                      "disposeWebView " + id}));
  EXPECT_EQ(tiles.count(), 0u);
  EXPECT_FALSE(withControl("C")) << "no command: the key keeps its ordinary meaning";
  EXPECT_FALSE(withControl("KP_1")) << "the keypad is not a digit key";
}

TEST_F(HotkeyManagerTest, KeysWithoutControlAndRepeatsAreNotHandled) {
  EXPECT_FALSE(keyboard.dispatch(down("T", "t")));
  // This has to be checked before Control is pressed: the same line is expected further down, once
  // T is a command and no longer typing.
  EXPECT_FALSE(
      hasLine("[Hotkeys] KeyDown T (label=T, physical=null, character=t, synthesized=false)"))
      << "typed text never reaches the log";
  EXPECT_TRUE(hasLine("[Hotkeys] KeyDown ignored (modifier not held)"));
  // The right Control key counts as the modifier just as the left one does.
  keyboard.dispatch(down("Control_R"));
  EXPECT_TRUE(
      hasLine("[Hotkeys] KeyDown Control_R (label=Control_R, physical=null, character=, "
              "synthesized=false)"));
  EXPECT_TRUE(keyboard.dispatch(down("T", "t")));
  EXPECT_TRUE(
      hasLine("[Hotkeys] KeyDown T (label=T, physical=null, character=t, synthesized=false)"));
  // A repeat is refused even with Control held; otherwise keeping the keys down would open tile
  // after tile.
  EXPECT_FALSE(keyboard.dispatch(repeat("T")));
  EXPECT_FALSE(keyboard.dispatch(repeat("T")));
  keyboard.dispatch(up("T"));
  keyboard.dispatch(up("Control_R"));
  loop.runPending();
  EXPECT_EQ(tiles.count(), 1u) << "holding Control+T opens one tile";
  EXPECT_TRUE(hasLine("[Hotkeys] Modifier down detected"));
  EXPECT_TRUE(hasLine("[Hotkeys] Modifier up detected"));
  EXPECT_TRUE(hasLine("[Hotkeys][Modifier] Other key down -> heldWithKeys"));
}

TEST_F(HotkeyManagerTest, F6AndAltDFocusTheAddressFieldWithoutControl) {
  // Takes the event by value, so the modifier is set on a copy and the plain key can be used in
  // other cases.
  auto withAlt = [](KeyEvent event) {
    event.alt = true;
    return event;
  };
  // The handled flag also gives the expected count: F6 is handled and focuses the field once,
  // while D alone is left to typing and leaves the count at 0.
  struct Case {
    const char* what;
    KeyEvent key;
    bool control;
    bool handled;
  } cases[] = {
      {"F6", down("F6"), false, true},
      {"Alt+D", withAlt(down("D", "d")), false, true},
      {"D alone is typing", down("D", "d"), false, false},
      {"Alt+E is not the field", withAlt(down("E", "e")), false, false},
      {"Ctrl+F6 is not the field", down("F6"), true, false},
  };
  for (const Case& c : cases) {
    // Reset for each case, so the count checked at the end belongs to this key alone.
    addressFieldFocused = 0;
    if (c.control) keyboard.dispatch(down("Control_L"));
    EXPECT_EQ(keyboard.dispatch(c.key), c.handled) << c.what;
    keyboard.dispatch(up(c.key.label));
    if (c.control) keyboard.dispatch(up("Control_L"));
    loop.runPending();
    EXPECT_EQ(addressFieldFocused, c.handled ? 1 : 0) << c.what;
  }
  EXPECT_TRUE(withControl("L")) << "Ctrl+L still changes the layout";
  EXPECT_EQ(addressFieldFocused, 0);
}

TEST_F(HotkeyManagerTest, AliasesAndShiftedCommandsActOnTheActiveTile) {
  auto with = [](KeyEvent event, bool alt, bool shift) {
    event.alt = alt;
    event.shift = shift;
    return event;
  };
  // An empty call means that the host must hear nothing, because the command ends in one of the
  // three callbacks counted by the last fields.
  struct Case {
    const char* what;
    KeyEvent key;
    bool control;
    std::string call;  // the host call it makes, on the active tile
    int settings = 0;
    int reopen = 0;
    int history = 0;
  } cases[] = {
      {"F5 reloads", down("F5"), false, "reload"},
      {"Alt+Left goes back", with(down("Left"), true, false), false, "goBack"},
      {"Alt+Right goes forward", with(down("Right"), true, false), false, "goForward"},
      {"Control+Shift+R reloads past the cache", with(down("R", "R"), false, true), true,
       "reload bypassCache"},
      {"Control+Shift+T reopens", with(down("T", "T"), false, true), true, "", 0, 1},
      {"Control+comma opens the settings", down(",", ","), true, "", 1, 0},
      {"Control+Shift+W still closes", with(down("W", "W"), false, true), true, "disposeWebView"},
      {"Control+Shift+H opens the history, not the help", with(down("H", "H"), false, true), true,
       "", 0, 0, 1},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh tile, since the closing command uses it up; the calls made by opening
    // it are then dropped.
    openTiles(1);
    fake.clearCalls();
    settingsOpened = reopenRequests = historyOpened = helpOpened = 0;
    if (c.control) keyboard.dispatch(down("Control_L"));
    EXPECT_TRUE(keyboard.dispatch(c.key)) << c.what;
    keyboard.dispatch(up(c.key.label));
    if (c.control) keyboard.dispatch(up("Control_L"));
    loop.runPending();
    std::vector<std::string> calls;
    for (const auto& call : fake.calls()) {
      // Each call is asked for this argument, though only a reload is expected to carry it. The
      // type is checked before the value is read, so a call without the flag yields just its
      // method name.
      const Value& bypass = call.arguments["bypassCache"];
      calls.push_back(call.method + (bypass.isBool() && bypass.asBool() ? " bypassCache" : ""));
    }
    EXPECT_EQ(calls, c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call})
        << c.what;
    EXPECT_EQ(settingsOpened, c.settings) << c.what;
    EXPECT_EQ(reopenRequests, c.reopen) << c.what;
    EXPECT_EQ(historyOpened, c.history) << c.what;
    EXPECT_EQ(helpOpened, 0) << c.what;
    // Leaves no tile behind, so the next case again acts on the only one.
    for (const auto& tile : tiles.tiles()) tiles.closeTile(tile->tileId);
  }
}

// Editing keys keep their meaning in fields and pages: no command may take them, with or
// without Shift, and keys pages rely on are not taken without Control either.
TEST_F(HotkeyManagerTest, EditingAndPageKeysAreNeverCommands) {
  openTiles(2);
  const std::string active = *tiles.activeTileId();
  fake.clearCalls();
  // Both forms are tried because a shifted key can fall back to the unshifted command, as
  // Control+Shift+W does for closing. A command put on one of these keys would thus be caught in
  // either form.
  for (const char* label : {"A", "C", "V", "X", "Z", "Y"}) {
    for (bool shift : {false, true}) {
      KeyEvent key = down(label, label);
      key.shift = shift;
      keyboard.dispatch(down("Control_L"));
      EXPECT_FALSE(keyboard.dispatch(key)) << "Control+" << (shift ? "Shift+" : "") << label;
      keyboard.dispatch(up(label));
      keyboard.dispatch(up("Control_L"));
    }
  }
  for (const char* label : {"Escape", "Tab", "Left", "Right", "Up", "Down", "BackSpace"})
    EXPECT_FALSE(keyboard.dispatch(down(label))) << label;
  // Alt with an arrow goes back or forward, but adding Shift makes it another key that belongs to
  // the page.
  for (const char* label : {"Left", "Right"}) {
    KeyEvent altShift = down(label);
    altShift.alt = altShift.shift = true;
    EXPECT_FALSE(keyboard.dispatch(altShift)) << "Alt+Shift+" << label << " is not history";
  }
  // One second outlasts the default digit timeouts of 150 and 500 ms, so a delayed action would
  // have shown itself before these checks.
  loop.advance(milliseconds(1000));
  EXPECT_TRUE(fake.calls().empty());
  EXPECT_EQ(tiles.count(), 2u);
  EXPECT_EQ(tiles.activeTileId(), active);
  EXPECT_EQ(helpOpened + addressFieldFocused + settingsOpened + reopenRequests, 0);
}

TEST_F(HotkeyManagerTest, LoneControlTapOnlyLogs) {
  keyboard.dispatch(down("Control_L"));
  // 50 ms counts as a short press and the 500 ms below as a long one. Both only log, and the bars
  // stay as they were.
  loop.advance(milliseconds(50));
  keyboard.dispatch(up("Control_L"));
  EXPECT_TRUE(hasLine("[Hotkeys] Short press: ignored (use Cmd/Ctrl+E)"));
  keyboard.dispatch(down("Control_L"));
  loop.advance(milliseconds(500));
  keyboard.dispatch(up("Control_L"));
  EXPECT_TRUE(hasLine("[Hotkeys] Long press start: no action"));
  EXPECT_TRUE(hasLine("[Hotkeys] Long press end: no action"));
  EXPECT_TRUE(visibility.topBarVisible());
}

TEST_F(HotkeyManagerTest, DigitAloneFocusesAfterTheFocusTimeoutAndClearsAfterTheMoveTimeout) {
  openTiles(3);
  keyboard.dispatch(down("Control_L"));
  EXPECT_TRUE(keyboard.dispatch(down("1", "1")));
  // One millisecond short of the 150 ms focus timeout the third tile, made active by openTiles,
  // still is; the next millisecond moves the focus to the first.
  loop.advance(milliseconds(149));
  EXPECT_EQ(tiles.activeTileId(), tiles.tiles()[2]->tileId);
  loop.advance(milliseconds(1));
  EXPECT_EQ(tiles.activeTileId(), tiles.tiles()[0]->tileId);
  EXPECT_TRUE(hasLine("[Hotkeys] Start digit sequence from 1 (focus 150ms, move 500ms)"));
  EXPECT_TRUE(hasLine("[Hotkeys] Focus timeout -> focus tile 1"));
  // The focus does not end the sequence: until 500 ms after the first digit a second one could
  // still move the tile.
  EXPECT_FALSE(hasLine("[Hotkeys] Clear move sequence (from=1)"));
  // 150 + 350 = 500 ms reaches the move timeout. The tile already has the focus, so the sequence
  // is only cleared and no second focus is logged.
  loop.advance(milliseconds(350));
  EXPECT_TRUE(hasLine("[Hotkeys] Clear move sequence (from=1)"));
  EXPECT_FALSE(hasLine("[Hotkeys] Move timeout -> focus tile 1"));
}

TEST_F(HotkeyManagerTest, SecondDigitMovesTheTileAndMakesItActive) {
  // Tile numbers count from 1, expectedActive from 0. For 1 then 3 the first tile goes to the
  // third place, giving 2, 3, 1 with index 2 active. For 1 then 9 there is no such place: the
  // order stays, and so does the active last tile, although the move is logged.
  struct Case {
    const char* what;
    std::string second;
    int waitMs;
    std::vector<std::string> expectedUrls;
    int expectedActive;
  } cases[] = {
      {"1 then 3 at once", "3", 0, {"https://2/", "https://3/", "https://1/"}, 2},
      {"1 then 3 after the focus", "3", 200, {"https://2/", "https://3/", "https://1/"}, 2},
      {"1 then 1", "1", 10, {"https://1/", "https://2/", "https://3/"}, 0},
      {"1 then 9 beyond the tiles", "9", 10, {"https://1/", "https://2/", "https://3/"}, 2},
  };
  for (const Case& c : cases) {
    for (const auto& tile : tiles.tiles()) tiles.closeTile(tile->tileId);
    openTiles(3);
    keyboard.dispatch(down("Control_L"));
    EXPECT_TRUE(keyboard.dispatch(down("1")));
    // 0 and 10 ms fall before the 150 ms focus timeout, 200 ms after it. A move has to work on
    // both sides of it, as long as 500 ms have not passed.
    loop.advance(milliseconds(c.waitMs));
    EXPECT_TRUE(keyboard.dispatch(down(c.second))) << c.what;
    keyboard.dispatch(up("Control_L"));
    EXPECT_EQ(tileUrls(), c.expectedUrls) << c.what;
    EXPECT_EQ(tiles.activeTileId(), tiles.tiles()[c.expectedActive]->tileId) << c.what;
    EXPECT_TRUE(hasLine("[Hotkeys] Move tile: 1 -> " + c.second)) << c.what;
    // Lets any timer still running expire, so that the next case does not begin inside an old
    // sequence.
    loop.advance(milliseconds(1000));
  }
}

TEST_F(HotkeyManagerTest, MoveTimeoutFocusesWhenItComesFirst) {
  openTiles(2);
  HotkeyConfig config;
  // Reverses the default order of the two timeouts: the move timeout now comes at 300 ms, before
  // the focus at 800 ms. The tile must then be focused at 300 ms, since no second digit can
  // follow.
  config.focusSequenceTimeoutMs = 800;
  config.moveSequenceTimeoutMs = 300;
  refreshHotkeys(manager, targets, config);
  keyboard.dispatch(down("Control_L"));
  keyboard.dispatch(down("1"));
  loop.advance(milliseconds(300));
  EXPECT_EQ(tiles.activeTileId(), tiles.tiles()[0]->tileId);
  EXPECT_TRUE(hasLine("[Hotkeys] Move timeout -> focus tile 1"));
  // 300 + 1000 ms lies past the 800 ms focus timeout, which must not focus the tile a second time.
  loop.advance(milliseconds(1000));
  EXPECT_FALSE(hasLine("[Hotkeys] Focus timeout -> focus tile 1"));
}

TEST_F(HotkeyManagerTest, RefreshDuringAPendingSequenceDropsIt) {
  openTiles(2);
  keyboard.dispatch(down("Control_L"));
  keyboard.dispatch(down("1"));
  // The digit's timers belong to the manager being replaced and must go with it, or they would act
  // on the tiles after the refresh.
  refreshHotkeys(manager, targets, HotkeyConfig{});
  loop.advance(milliseconds(1000));
  EXPECT_EQ(tiles.activeTileId(), tiles.tiles()[1]->tileId) << "no focus for the old sequence";
  EXPECT_FALSE(hasLine("[Hotkeys] Focus timeout -> focus tile 1"));
  // The new manager works, and only one manager listens.
  keyboard.dispatch(down("2"));
  // Control was pressed before the refresh and not again since, so a held Control has to survive
  // the change of manager.
  keyboard.dispatch(down("1"));
  EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(), "[Hotkeys] Digit key: 2"), 1);
}

TEST_F(HotkeyManagerTest, DisabledHotkeysLogOneIgnoredLinePerEvent) {
  HotkeyConfig config;
  config.enabled = false;
  refreshHotkeys(manager, targets, config);
  // Taken after the refresh, so the slice below holds only what the following events log.
  const std::size_t before = log.lines().size();
  EXPECT_FALSE(keyboard.dispatch(down("Control_L")));
  EXPECT_FALSE(keyboard.dispatch(down("T")));
  keyboard.dispatch(up("T"));
  keyboard.dispatch(up("Control_L"));
  // Adds no line to the four key events, so a disabled manager ignores the native modifier
  // silently.
  manager->handleNativeModifier(true);
  loop.runPending();
  EXPECT_EQ(tiles.count(), 0u);
  EXPECT_EQ(std::vector<std::string>(log.lines().begin() + static_cast<std::ptrdiff_t>(before),
                                     log.lines().end()),
            (std::vector<std::string>{"[Hotkeys] KeyDown ignored (hotkeys disabled)",
                                      "[Hotkeys] KeyDown ignored (hotkeys disabled)",
                                      "[Hotkeys] KeyUp ignored (hotkeys disabled)",
                                      "[Hotkeys] KeyUp ignored (hotkeys disabled)"}));
}

TEST_F(HotkeyManagerTest, NativeModifierEventsDriveTheTrackerUnlessControlIsSeen) {
  manager->handleNativeModifier(true);
  EXPECT_EQ(manager->modifierTracker().state(), ModifierState::pressed);
  manager->handleNativeModifier(false);
  EXPECT_TRUE(hasLine("[Hotkeys] Native modifier down"));
  EXPECT_TRUE(hasLine("[Hotkeys] Native modifier up"));
  keyboard.dispatch(down("Control_L"));
  const std::size_t before = log.lines().size();
  // Control has already arrived as a key event, so the native report of the same press is dropped
  // without a log line.
  manager->handleNativeModifier(true);
  EXPECT_EQ(log.lines().size(), before) << "the app saw this press itself";
}

TEST(UiVisibilityState, FlagsSwitchTogetherAndNotifyOnlyOnChange) {
  UiVisibilityState state;
  int notifications = 0;
  state.addListener([&] { ++notifications; });
  // The bars start out visible, so showing them changes nothing and notifies nobody.
  state.showBars();
  EXPECT_EQ(notifications, 0);
  state.toggleBarsVisibility();
  EXPECT_FALSE(state.topBarVisible());
  EXPECT_FALSE(state.tileBarsVisible());
  // A tile with no page yet keeps its bar even while the bars are hidden; a tile with a real
  // address does not.
  EXPECT_TRUE(state.shouldShowTileBarForUrl(""));
  EXPECT_TRUE(state.shouldShowTileBarForUrl("about:blank"));
  EXPECT_FALSE(state.shouldShowTileBarForUrl("https://a/"));
  state.hideBars();
  state.setVisibility(false, false);
  state.toggleBarsVisibility();
  EXPECT_TRUE(state.topBarVisible());
  EXPECT_TRUE(state.shouldShowTileBarForUrl("https://a/"));
  state.setVisibility(false, false);
  state.hideBars();
  state.showBars();
  // Only real changes count: the first toggle, the second toggle, setVisibility(false, false) from
  // the visible state, and the last showBars. The hiding calls made while already hidden add
  // nothing.
  EXPECT_EQ(notifications, 4);
}

}  // namespace
}  // namespace quill

namespace quill {
namespace {

TEST_F(HotkeyManagerTest, TheKeysInForceRunTheCommandsAndTheKeysTheyReplacedAreFree) {
  KeyBindings keys;
  keys.useOtherBrowsersKeys();
  keys.set(KeyCommand::newTile, KeyAccelerator::parse("F2"));
  // No key at all, which differs from the default: Control+W must then do nothing.
  keys.set(KeyCommand::closeTile, std::nullopt);
  // The bindings go to the hub, so they take effect without a new manager.
  keyboard.setBindings(keys);

  EXPECT_TRUE(keyboard.dispatch(down("F2")));
  loop.runPending();
  EXPECT_EQ(tiles.count(), 1u) << "a function key needs no Control";
  EXPECT_FALSE(withControl("T"));
  EXPECT_TRUE(withControl("L"));
  EXPECT_EQ(addressFieldFocused, 1);
  // Grid is the layout the fixture starts with, so its name proves that the layout command did not
  // run.
  EXPECT_EQ(layouts.currentLayoutName(), "grid") << "Ctrl+L no longer changes the layout";
  EXPECT_TRUE(withControl("H"));
  EXPECT_EQ(historyOpened, 1);
  EXPECT_EQ(helpOpened, 0) << "help moved to F1";
  EXPECT_TRUE(keyboard.dispatch(down("F1")));
  EXPECT_EQ(helpOpened, 1);
  EXPECT_FALSE(withControl("W")) << "a command without a key";
  EXPECT_EQ(tiles.count(), 1u);

  // Ctrl+Shift+L is the layout's own now, no longer Ctrl+L with Shift.
  keyboard.dispatch(down("Control_L"));
  KeyEvent shiftedL = down("L");
  shiftedL.shift = true;
  EXPECT_TRUE(keyboard.dispatch(shiftedL));
  keyboard.dispatch(up("Control_L"));
  EXPECT_EQ(layouts.currentLayoutName(), "split-horizontal");
  EXPECT_EQ(addressFieldFocused, 1);
}

}  // namespace
}  // namespace quill
