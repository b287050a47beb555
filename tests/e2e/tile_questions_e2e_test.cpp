/*
 * Checks that answering a question raised by a page leaves the keyboard and the active state with
 * the tile that asked. Each test serves four pages, starts the browser, makes the third tile ask,
 * answers by mouse or Escape, then looks at window titles and at the requests the pages send.
 * Where to click is read from the layout lines in the browser's log, so the helpers parse the log
 * first and turn the places found into pointer moves. The pages and session must be set up by
 * serve() before the browser starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "browser_process.h"
#include "core/config/session_store.h"
#include "main_loop_wait.h"
#include "temp_home.h"
#include "test_http_server.h"
#include "xdotool.h"

namespace quill {
namespace {

using std::chrono::seconds;
using testing::BrowserProcess;
using testing::iterateUntil;
using testing::TestHttpServer;
using testing::xdotool;

constexpr const char* kWindowName = "Quill Browser$";

// Position and size in the window's coordinates, as clickAt() expects them. The centre is rounded
// down: x 100 with width 51 gives 125.
struct Place {
  int x = 0, y = 0, width = 0, height = 0;
  std::pair<int, int> centre() const { return {x + width / 2, y + height / 2}; }
};

// The last place logged after each "[Layout] " + `prefix` + NAME + `suffix` " at ", by NAME.
std::map<std::string, Place> loggedPlaces(const std::string& log, const std::string& prefix,
                                          const std::string& suffix, std::size_t from = 0) {
  // With prefix "tile " and suffix " address field", the line "[Layout] tile 7 address field at
  // 10,20 size 300x30" yields the name "7" and the place 10,20 with size 300x30. A later line for
  // the same name overwrites the earlier one.
  std::map<std::string, Place> places;
  const std::string marker = "[Layout] " + prefix;
  for (auto at = log.find(marker, from); at != std::string::npos; at = log.find(marker, at + 1)) {
    const auto lineEnd = log.find('\n', at);
    const auto place = log.find(suffix + " at ", at);
    // The suffix search can run on into a following line, which the comparison with the line's end
    // rules out. A last line without its newline may be half written, so it is left for the next
    // poll.
    if (lineEnd == std::string::npos || place == std::string::npos || place > lineEnd) continue;
    const std::string name = log.substr(at + marker.size(), place - at - marker.size());
    Place found;
    // The 4 skips " at "; a line that does not give all four numbers is ignored.
    if (std::sscanf(log.c_str() + place + suffix.size() + 4, "%d,%d size %dx%d", &found.x, &found.y,
                    &found.width, &found.height) == 4)
      places[name] = found;
  }
  return places;
}

// Tiles by their place on screen, row by row, as Ctrl+digit counts them.
std::vector<std::string> tilesOnScreen(const std::map<std::string, Place>& fields) {
  // Pairs compare their first member first, so y comes before x: places 640,0 and 0,400 sort in
  // that order, the upper row ahead of the lower.
  std::vector<std::pair<std::pair<int, int>, std::string>> order;
  for (const auto& [tile, place] : fields) order.push_back({{place.y, place.x}, tile});
  std::sort(order.begin(), order.end());
  std::vector<std::string> tiles;
  for (const auto& entry : order) tiles.push_back(entry.second);
  return tiles;
}

bool windowNamed(const std::string& title) {
  return xdotool({"search", "--name", "^" + title + "$"});
}

// The point is relative to the first window the search finds, which xdotool calls %1. The click is
// a second call that presses wherever the pointer now is, so it is made only if the move
// succeeded.
bool clickAt(std::pair<int, int> point) {
  return xdotool({"search", "--name", kWindowName, "mousemove", "--window", "%1",
                  std::to_string(point.first), std::to_string(point.second)}) &&
         xdotool({"click", "1"});
}

// Four tiles; the third one's page asks a question on a click. Each page reports the keys it
// gets, so where the keyboard went after the answer shows.
class TileQuestionsEndToEndTest : public testing::TempHomeTest {
 protected:
  void serve(const std::string& body) {
    for (int n = 1; n <= 4; ++n) {
      // The number and body are copied into the handler, which runs after serve() has returned.
      server.handle("/tile" + std::to_string(n), [n, body](SoupServerMessage* message) {
        TestHttpServer::respond(message, 200,
                                "<title>T" + std::to_string(n) + "</title><body style='margin:0'>" +
                                    body +
                                    "<script>addEventListener('keydown', () => fetch('/typed" +
                                    std::to_string(n) + "'));</script></body>");
      });
    }
    // Sent as an attachment, so following the link raises a download question and leaves the
    // tile's page in place.
    server.handle("/run.sh", [](SoupServerMessage* message) {
      TestHttpServer::respond(message, 200, "#!/bin/sh\necho hi\n", "application/x-sh");
      soup_message_headers_append(soup_server_message_get_response_headers(message),
                                  "Content-Disposition", "attachment; filename=\"run.sh\"");
    });
    // A 401 with a Basic challenge is what makes the browser ask for a login.
    server.handle("/secret", [](SoupServerMessage* message) {
      TestHttpServer::respond(message, 401, "no", "text/plain");
      soup_message_headers_append(soup_server_message_get_response_headers(message),
                                  "WWW-Authenticate", "Basic realm=\"tiles\"");
    });
    std::string tiles;
    for (int n = 1; n <= 4; ++n)
      tiles += std::string(n > 1 ? ", " : "") + R"({"url": ")" +
               server.url("/tile" + std::to_string(n)) + R"(", "profileId": 1})";
    testing::writeTextFile(sessionPath(), R"({"workspaces": [{"tiles": [)" + tiles + "]}]}");
  }

  // Tile 4's profile button clicked, then Ctrl+3, then a click in tile 3's page.
  void askInTileThree(BrowserProcess& browser) {
    ASSERT_TRUE(browser.waitForWindow());
    ASSERT_TRUE(iterateUntil([&] { return windowNamed("T1 — Quill Browser"); }, seconds(30)));
    std::map<std::string, Place> fields, profiles;
    ASSERT_TRUE(iterateUntil(
        [&] {
          // Both maps are keyed by the same tile names, which lets the order worked out from the
          // address fields pick a profile button too.
          fields = loggedPlaces(browser.log(), "tile ", " address field");
          profiles = loggedPlaces(browser.log(), "tile ", " profile button");
          return fields.size() == 4 && profiles.size() == 4;
        },
        seconds(30)))
        << browser.log();
    const std::vector<std::string> tiles = tilesOnScreen(fields);
    // Tile 4 is made active first, so the later switch to tile 3 is a real change that the window
    // title can confirm.
    ASSERT_TRUE(clickAt(profiles[tiles[3]].centre()));
    ASSERT_TRUE(iterateUntil([&] { return windowNamed("T4 — Quill Browser"); }, seconds(20)))
        << browser.log();
    ASSERT_TRUE(xdotool({"key", "ctrl+3"}));
    ASSERT_TRUE(iterateUntil([&] { return windowNamed("T3 — Quill Browser"); }, seconds(20)))
        << browser.log();
    // 150 pixels below the middle of the address field lies in the page, where the test's body
    // fills the whole height.
    const auto [x, y] = fields[tiles[2]].centre();
    ASSERT_TRUE(clickAt({x, y + 150}));
  }

  // Clicks the question's answer until it takes it (a press before the question stood still is
  // refused, and says so).
  void answer(BrowserProcess& browser, const std::string& label, std::size_t from) {
    std::optional<Place> button;
    ASSERT_TRUE(iterateUntil(
        [&] {
          // Only the log from the given offset on is searched; 0 takes in the whole run.
          const auto buttons = loggedPlaces(browser.log(), "question button ", "", from);
          if (buttons.count(label)) button = buttons.at(label);
          return button.has_value();
        },
        seconds(30)))
        << browser.log();
    const std::string refused = "a press came before the question stood still";
    const std::string closed = "[Layout] question closed";
    for (int attempt = 0; attempt < 20; ++attempt) {
      // Noted before the click, so that a refusal logged for an earlier attempt is not taken for
      // this one's result.
      const std::size_t before = browser.log().size();
      ASSERT_TRUE(clickAt(button->centre()));
      bool wasRefused = false;
      ASSERT_TRUE(iterateUntil(
          [&] {
            wasRefused = browser.log().find(refused, before) != std::string::npos;
            return wasRefused || browser.log().find(closed, before) != std::string::npos;
          },
          seconds(20)))
          << browser.log();
      if (!wasRefused) return;
    }
    FAIL() << "the question never took the answer\n" << browser.log();
  }

  // The keyboard is in tile 3's page, which stays the active tile.
  void expectTileThreeKeepsTheKeys(BrowserProcess& browser) {
    ASSERT_TRUE(xdotool({"key", "x"}));
    // Waiting for tile 3's report first means the key has been delivered before tile 4's count is
    // compared with zero.
    EXPECT_TRUE(iterateUntil([&] { return server.requestCount("/typed3") >= 1; }, seconds(20)))
        << browser.log();
    EXPECT_TRUE(windowNamed("T3 — Quill Browser"));
    EXPECT_EQ(server.requestCount("/typed4"), 0);
  }

  TestHttpServer server;
};

TEST_F(TileQuestionsEndToEndTest, AnsweringADownloadQuestionKeepsItsTileActive) {
  serve("<a href='/run.sh' style='display:block;height:100vh'>a program</a>");
  BrowserProcess browser;
  ASSERT_NO_FATAL_FAILURE(askInTileThree(browser));
  // A failed ASSERT inside a helper only returns from that helper; this wrapper ends the test as
  // well. The label has the typographic apostrophe because it is compared exactly with the logged
  // one.
  ASSERT_NO_FATAL_FAILURE(answer(browser, "Don\u2019t Save", 0));
  expectTileThreeKeepsTheKeys(browser);
  ASSERT_TRUE(browser.terminate());
}

TEST_F(TileQuestionsEndToEndTest, AnsweringAPermissionQuestionKeepsItsTileActive) {
  serve("<div style='height:100vh' onclick='Notification.requestPermission()'>ask</div>");
  BrowserProcess browser;
  ASSERT_NO_FATAL_FAILURE(askInTileThree(browser));
  ASSERT_NO_FATAL_FAILURE(answer(browser, "Deny", 0));
  expectTileThreeKeepsTheKeys(browser);
  ASSERT_TRUE(browser.terminate());
}

TEST_F(TileQuestionsEndToEndTest, CancellingALoginPromptKeepsItsTileActive) {
  serve("<a href='/secret' style='display:block;height:100vh'>members</a>");
  BrowserProcess browser;
  ASSERT_NO_FATAL_FAILURE(askInTileThree(browser));
  ASSERT_TRUE(iterateUntil([&] { return server.requestCount("/secret") >= 1; }, seconds(20)));
  // The prompt has the keyboard as it opens; Escape cancels it at once.
  ASSERT_TRUE(iterateUntil(
      [&] { return browser.log().find("Auth: Asking tile") != std::string::npos; }, seconds(20)))
      << browser.log();
  ASSERT_TRUE(xdotool({"key", "Escape"}));
  // The page that reports keys has been navigated away from, so the title is checked instead: it
  // shows the address that did not load.
  EXPECT_TRUE(iterateUntil([&] { return windowNamed(server.url("/secret") + " — Quill Browser"); },
                           seconds(20)))
      << "tile 3, showing why its page did not load, stays the active one\n"
      << browser.log();
  ASSERT_TRUE(browser.terminate());
}

}  // namespace
}  // namespace quill
