#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/utils/json.h"
#include "browser_process.h"
#include "core/config/history_store.h"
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
using testing::xdotool;

// The window is named after the active tile's page, followed by the program's name.
constexpr const char* kWindowName = "Quill Browser$";

// The program's web content processes, by process id, with their anonymous resident memory (KiB).
std::map<int, long> webProcessesOf(int rootPid) {
  std::map<int, std::vector<int>> children;
  std::map<int, std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = testing::readTextFile(entry.path() / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    int parent = 0;
    char state = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
    children[parent].push_back(std::stoi(name));
    names[std::stoi(name)] = stat.substr(stat.find('(') + 1, close - stat.find('(') - 1);
  }
  std::map<int, long> result;
  std::vector<int> pending{rootPid};
  while (!pending.empty()) {
    const int pid = pending.back();
    pending.pop_back();
    for (int child : children[pid]) pending.push_back(child);
    if (names[pid].rfind("WebKitWebProces", 0) != 0) continue;
    const std::string status = testing::readTextFile("/proc/" + std::to_string(pid) + "/status");
    const auto at = status.find("RssAnon:");
    result[pid] = at == std::string::npos ? 0 : std::atol(status.c_str() + at + 8);
  }
  return result;
}

bool alive(int pid) {
  return ::kill(pid, 0) == 0;
}

class BrowserEndToEndTest : public testing::TempHomeTest {
 protected:
  BrowserEndToEndTest() {
    for (const char* path : {"/first", "/second"}) {
      server.handle(path, [this, path](SoupServerMessage* message) {
        const char* agent = soup_message_headers_get_one(
            soup_server_message_get_request_headers(message), "User-Agent");
        // The diagnostic probe fetches pages too; only the web view sends this agent.
        if (agent && std::string(agent).find("Macintosh") != std::string::npos) ++pageLoads[path];
        testing::TestHttpServer::respond(message, 200, "<html><body>page</body></html>");
      });
    }
  }
  testing::TestHttpServer server;
  std::map<std::string, int> pageLoads;
};

// A tile's page that holds 200 MB, so its web process is the one to tell apart; it reports its
// load event.
constexpr const char* kHeavyPage =
    "<html><body>heavy<script>"
    "window.hold = new Uint8Array(200 * 1024 * 1024); window.hold.fill(1);"
    "addEventListener('load', () => fetch('/heavy-loaded'));"
    "</script></body></html>";

TEST_F(BrowserEndToEndTest, AKilledWebProcessFailsOnlyItsTileWhichRefreshesAndCloses) {
  server.handle("/heavy", [](SoupServerMessage* message) {
    testing::TestHttpServer::respond(message, 200, kHeavyPage);
  });
  server.handle("/heavy-loaded", [](SoupServerMessage* message) {
    testing::TestHttpServer::respond(message, 200, "");
  });
  testing::writeTextFile(sessionPath(), R"({"workspaces": [{"tiles": [{"url": ")" +
                                            server.url("/heavy") + R"("}, {"url": ")" +
                                            server.url("/first") + R"("}, {"url": ")" +
                                            server.url("/second") + R"("}]}]})");
  BrowserProcess browser;
  ASSERT_TRUE(browser.waitForWindow());
  ASSERT_TRUE(iterateUntil(
      [&] {
        return server.requestCount("/heavy-loaded") >= 1 && pageLoads["/first"] >= 1 &&
               pageLoads["/second"] >= 1;
      },
      seconds(60)))
      << "all three tiles load";
  auto heavyProcess = [&] {
    int heaviest = 0;
    long most = 0;
    for (const auto& [pid, anonymousKib] : webProcessesOf(browser.pid())) {
      if (anonymousKib > most) std::tie(heaviest, most) = std::tie(pid, anonymousKib);
    }
    return most > 150 * 1024 ? heaviest : 0;
  };
  int heavy = 0;
  ASSERT_TRUE(iterateUntil([&] { return (heavy = heavyProcess()) != 0; }, seconds(30)));
  std::vector<int> others;
  for (const auto& [pid, kib] : webProcessesOf(browser.pid()))
    if (pid != heavy) others.push_back(pid);
  ASSERT_GE(others.size(), 2u);

  ASSERT_EQ(::kill(heavy, SIGKILL), 0);
  // The app's line: the failure reached the heavy page's tile.
  const std::string failure =
      "Navigation error: The page stopped working. (" + server.url("/heavy") + ")";
  ASSERT_TRUE(
      iterateUntil([&] { return browser.log().find(failure) != std::string::npos; }, seconds(30)))
      << browser.log();
  for (int pid : others) EXPECT_TRUE(alive(pid)) << "the other tiles' pages keep running";

  // The failed tile is the active one: Refresh loads it again, in a new process.
  ASSERT_TRUE(xdotool({"key", "ctrl+r"}));
  ASSERT_TRUE(iterateUntil([&] { return server.requestCount("/heavy-loaded") >= 2; }, seconds(60)));

  // Killed again and closed at once, before or after the failure arrives.
  ASSERT_TRUE(iterateUntil([&] { return (heavy = heavyProcess()) != 0; }, seconds(30)));
  ASSERT_EQ(::kill(heavy, SIGKILL), 0);
  ASSERT_TRUE(xdotool({"key", "ctrl+w"}));
  ASSERT_TRUE(iterateUntil(
      [&] {
        const std::string session = testing::readTextFile(sessionPath());
        return session.find("/heavy") == std::string::npos &&
               session.find("/first") != std::string::npos;
      },
      seconds(20)))
      << "the tile is closed and the others stay";
  EXPECT_TRUE(browser.running());
  ASSERT_TRUE(browser.terminate());
  EXPECT_TRUE(browser.exitedCleanly());
}

TEST_F(BrowserEndToEndTest, RestoresTheSessionLoadsATypedAddressAndSavesItOnTermination) {
  testing::writeTextFile(sessionPath(), R"({"workspaces": [{"tiles": [{"url": ")" +
                                            server.url("/first") + R"("}]}]})");
  {
    BrowserProcess browser;
    ASSERT_TRUE(browser.waitForWindow());
    ASSERT_TRUE(iterateUntil([this] { return pageLoads["/first"] >= 1; }, seconds(30)))
        << "the restored tile loads";
    // The app puts the loaded page's address into the field when it hears the load has finished,
    // over anything typed before: on a busy machine that news comes well after the request.
    const std::string loaded = "Navigation event: finish " + server.url("/first");
    ASSERT_TRUE(
        iterateUntil([&] { return browser.log().find(loaded) != std::string::npos; }, seconds(30)))
        << browser.log();
    // Into the only tile's address field, then a new address.
    std::optional<std::pair<int, int>> field;
    ASSERT_TRUE(iterateUntil([&] { return (field = browser.addressFieldCentre()).has_value(); }))
        << browser.log();
    ASSERT_TRUE(
        xdotool({"search", "--name", kWindowName, "mousemove", "--window", "%1",
                 std::to_string(field->first), std::to_string(field->second), "click", "1"}));
    ASSERT_TRUE(xdotool({"key", "ctrl+a"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "15", server.url("/second")}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(iterateUntil([this] { return pageLoads["/second"] >= 1; }, seconds(30)))
        << "the typed address loads\n"
        << browser.log();
    ASSERT_TRUE(iterateUntil(
        [this] {
          return testing::readTextFile(historyPath()).find(server.url("/second")) !=
                 std::string::npos;
        },
        seconds(20)))
        << "the visit is in the history file";
    // Ctrl+T opens a second, blank tile at the front.
    ASSERT_TRUE(xdotool({"key", "ctrl+t"}));
    ASSERT_TRUE(iterateUntil(
        [] {
          const std::string session = testing::readTextFile(sessionPath());
          return session.find("about:blank") != std::string::npos;
        },
        seconds(20)));
    ASSERT_TRUE(browser.terminate());
    EXPECT_TRUE(browser.exitedCleanly());
  }
  const std::string session = testing::readTextFile(sessionPath());
  EXPECT_NE(session.find(server.url("/second")), std::string::npos) << session;
  EXPECT_LT(session.find("about:blank"), session.find(server.url("/second")))
      << "the new tile is first";

  BrowserProcess again;
  ASSERT_TRUE(again.waitForWindow());
  EXPECT_TRUE(iterateUntil([this] { return pageLoads["/second"] >= 2; }, seconds(30)))
      << "restored at the next start";
  ASSERT_TRUE(again.terminate());
}

// The quit comes right after the page has loaded, well inside the history's save delay.
TEST_F(BrowserEndToEndTest, AVisitJustBeforeQuittingReachesTheHistoryFile) {
  testing::writeTextFile(sessionPath(), R"({"workspaces": [{"tiles": [{"url": ")" +
                                            server.url("/first") + R"("}]}]})");
  BrowserProcess browser;
  ASSERT_TRUE(browser.waitForWindow());
  // Logged by the handler that records the visit, just before it does.
  const std::string loaded = "Navigation event: finish " + server.url("/first");
  ASSERT_TRUE(
      iterateUntil([&] { return browser.log().find(loaded) != std::string::npos; }, seconds(30)))
      << browser.log();
  ASSERT_TRUE(browser.terminate());
  EXPECT_TRUE(browser.exitedCleanly()) << browser.howItEnded() << "\n" << browser.log();
  EXPECT_NE(testing::readTextFile(historyPath()).find(server.url("/first")), std::string::npos)
      << browser.log();
}

// Pages that report each key they get: "/typed/<page>/<key>".
constexpr const char* kTypingPage =
    "<html><body>page<script>"
    "addEventListener('keydown', e => fetch('/typed' + location.pathname + '/' + e.key));"
    "</script></body></html>";

TEST_F(BrowserEndToEndTest, KeysGoToTheActiveTilesPageAndF6ToItsAddressField) {
  for (const char* path : {"/one", "/two", "/three"}) {
    server.handle(path, [](SoupServerMessage* message) {
      testing::TestHttpServer::respond(message, 200, kTypingPage);
    });
  }
  testing::writeTextFile(sessionPath(), R"({"workspaces": [{"tiles": [{"url": ")" +
                                            server.url("/one") + R"("}, {"url": ")" +
                                            server.url("/two") + R"("}]}]})");
  BrowserProcess browser;
  ASSERT_TRUE(browser.waitForWindow());
  for (const char* path : {"/one", "/two"}) {
    const std::string loaded = "Navigation event: finish " + server.url(path);
    ASSERT_TRUE(
        iterateUntil([&] { return browser.log().find(loaded) != std::string::npos; }, seconds(30)))
        << browser.log();
  }
  const auto typedInto = [&](const std::string& page, const std::string& key) {
    return server.requestCount("/typed/" + page + "/" + key);
  };
  // The app logs each time it puts the focus into a page.
  const auto pageFocusedTimes = [&] {
    std::size_t count = 0;
    for (auto at = browser.log().find("Focus: page of tile"); at != std::string::npos;
         at = browser.log().find("Focus: page of tile", at + 1))
      ++count;
    return count;
  };

  // After the restore the first tile's page has the keys.
  ASSERT_TRUE(iterateUntil([&] { return pageFocusedTimes() == 1; }, seconds(20))) << browser.log();
  ASSERT_TRUE(xdotool({"type", "a"}));
  ASSERT_TRUE(iterateUntil([&] { return typedInto("one", "a") == 1; }, seconds(20)))
      << browser.log();

  // Ctrl+2: the second tile's page, at once; nothing reaches the first.
  ASSERT_TRUE(xdotool({"key", "ctrl+2"}));
  ASSERT_TRUE(iterateUntil([&] { return pageFocusedTimes() == 2; }, seconds(20))) << browser.log();
  ASSERT_TRUE(xdotool({"type", "b"}));
  ASSERT_TRUE(xdotool({"key", "Down"}));
  ASSERT_TRUE(iterateUntil([&] { return typedInto("two", "ArrowDown") == 1; }, seconds(20)));
  EXPECT_EQ(typedInto("two", "b"), 1);
  EXPECT_EQ(typedInto("one", "b"), 0);

  // F6: the second tile's address, selected, is typed over; Enter goes there and the page
  // that comes has the keys.
  ASSERT_TRUE(xdotool({"key", "F6"}));
  ASSERT_TRUE(iterateUntil(
      [&] { return browser.log().find("Action: focus address field") != std::string::npos; },
      seconds(20)));
  ASSERT_TRUE(xdotool({"type", "--delay", "15", server.url("/three")}));
  ASSERT_TRUE(xdotool({"key", "Return"}));
  const std::string third = "Navigation event: finish " + server.url("/three");
  ASSERT_TRUE(
      iterateUntil([&] { return browser.log().find(third) != std::string::npos; }, seconds(30)))
      << browser.log();
  ASSERT_TRUE(iterateUntil([&] { return pageFocusedTimes() == 3; }, seconds(20))) << browser.log();
  ASSERT_TRUE(xdotool({"type", "c"}));
  ASSERT_TRUE(iterateUntil([&] { return typedInto("three", "c") == 1; }, seconds(20)));
  EXPECT_EQ(typedInto("one", "c"), 0);
  ASSERT_TRUE(browser.terminate());
  const std::string session = testing::readTextFile(sessionPath());
  EXPECT_NE(session.find(server.url("/one")), std::string::npos) << session;
  EXPECT_NE(session.find(server.url("/three")), std::string::npos) << session;
}

// The session file's tiles as "url profileId", in order.
std::vector<std::string> sessionTiles() {
  std::vector<std::string> tiles;
  const Json session = Json::parse(testing::readTextFile(sessionPath()), nullptr, false);
  if (!session.is_object() || !session.contains("workspaces")) return tiles;
  for (const Json& workspace : session["workspaces"]) {
    for (const Json& tile : workspace.value("tiles", Json::array()))
      tiles.push_back(tile.value("url", "") + " " + std::to_string(tile.value("profileId", 0)));
  }
  return tiles;
}

bool windowNamed(const std::string& title) {
  return xdotool({"search", "--name", "^" + title + "$"});
}

TEST_F(BrowserEndToEndTest, LinksOpenAfterTheirSourceAndTheWindowIsNamedAfterTheActivePage) {
  server.handle("/links", [](SoupServerMessage* message) {
    testing::TestHttpServer::respond(
        message, 200,
        "<title>Links page</title><body style='margin:0'><a href='/titled' "
        "style='display:block;height:100vh'>link</a></body>");
  });
  server.handle("/titled", [](SoupServerMessage* message) {
    testing::TestHttpServer::respond(message, 200, "<title>Titled page</title><p>titled</p>");
  });
  const std::string links = server.url("/links");
  const std::string titled = server.url("/titled");
  const std::string second = server.url("/second");
  testing::writeTextFile(sessionPath(), R"({"workspaces": [{"tiles": [{"url": ")" + links +
                                            R"(", "profileId": 2}, {"url": ")" + second +
                                            R"(", "profileId": 1}]}]})");
  BrowserProcess browser;
  ASSERT_TRUE(browser.waitForWindow());
  ASSERT_TRUE(iterateUntil([&] { return windowNamed("Links page — Quill Browser"); }, seconds(30)))
      << "the first tile is active after the restore\n"
      << browser.log();
  ASSERT_TRUE(iterateUntil([this] { return pageLoads["/second"] >= 1; }, seconds(30)));
  std::optional<std::pair<int, int>> field;
  ASSERT_TRUE(iterateUntil(
      [&] { return (field = browser.topLeftAddressFieldCentre()).has_value(); }, seconds(20)));
  // Into the first tile's page, below its bar.
  // The actions go on their own: after a search xdotool sends keys to the window found, and a
  // click would not see them held.
  // The field is found again each time: a third tile narrows the first, and a centre read with
  // two tiles can lie in the second one.
  const auto clickPage = [&](const std::vector<std::string>& actions) {
    if (const auto now = browser.topLeftAddressFieldCentre()) field = now;
    return xdotool({"search", "--name", kWindowName, "mousemove", "--window", "%1",
                    std::to_string(field->first), std::to_string(field->second + 120)}) &&
           xdotool(actions);
  };

  // A middle click: a tile right after the source, in its profile, behind it.
  ASSERT_TRUE(clickPage({"click", "2"}));
  const std::vector<std::string> three = {links + " 2", titled + " 2", second + " 1"};
  ASSERT_TRUE(iterateUntil([&] { return sessionTiles() == three; }, seconds(30)))
      << testing::readTextFile(sessionPath()) << browser.log();
  ASSERT_TRUE(iterateUntil([&] { return server.requestCount("/titled") >= 1; }, seconds(30)));
  EXPECT_TRUE(windowNamed("Links page — Quill Browser")) << "the source stays active";
  // Three tiles now: the first one is narrower, and a point below the middle of its address
  // field as the two tiles placed it may lie beyond it.
  const auto twoTileField = field;
  ASSERT_TRUE(iterateUntil(
      [&] { return (field = browser.topLeftAddressFieldCentre()) && field != twoTileField; },
      seconds(20)));

  // Closed and reopened: back at its place, then Shift+click opens one in front.
  ASSERT_TRUE(xdotool({"key", "ctrl+w"}));
  ASSERT_TRUE(iterateUntil(
      [&] {
        return sessionTiles() == std::vector<std::string>{titled + " 2", second + " 1"};
      },
      seconds(20)));
  ASSERT_TRUE(xdotool({"key", "ctrl+shift+t"}));
  ASSERT_TRUE(iterateUntil([&] { return sessionTiles() == three; }, seconds(20)))
      << testing::readTextFile(sessionPath());
  ASSERT_TRUE(iterateUntil([&] { return windowNamed("Links page — Quill Browser"); }, seconds(20)))
      << "the reopened tile is active";
  ASSERT_TRUE(clickPage({"keydown", "shift", "click", "1", "keyup", "shift"}));
  ASSERT_TRUE(iterateUntil([&] { return windowNamed("Titled page — Quill Browser"); }, seconds(30)))
      << "the tile Shift+click opened is active";
  // The session is written a moment after the change; the title may change first.
  const std::vector<std::string> four = {links + " 2", titled + " 2", titled + " 2", second + " 1"};
  EXPECT_TRUE(iterateUntil([&] { return sessionTiles() == four; }, seconds(20)))
      << testing::readTextFile(sessionPath());
  ASSERT_TRUE(browser.terminate());
}

TEST_F(BrowserEndToEndTest, EditingKeysReachThePageAndNeverRunACommand) {
  server.handle("/one", [](SoupServerMessage* message) {
    testing::TestHttpServer::respond(message, 200, kTypingPage);
  });
  testing::writeTextFile(
      sessionPath(), R"({"workspaces": [{"tiles": [{"url": ")" + server.url("/one") + R"("}]}]})");
  BrowserProcess browser;
  ASSERT_TRUE(browser.waitForWindow());
  const std::string loaded = "Navigation event: finish " + server.url("/one");
  ASSERT_TRUE(
      iterateUntil([&] { return browser.log().find(loaded) != std::string::npos; }, seconds(30)))
      << browser.log();
  ASSERT_TRUE(iterateUntil(
      [&] { return browser.log().find("Focus: page of tile") != std::string::npos; }, seconds(30)))
      << browser.log();
  ASSERT_TRUE(xdotool({"type", "a"}));
  ASSERT_TRUE(iterateUntil([&] { return server.requestCount("/typed/one/a") == 1; }, seconds(20)));
  for (const char* key : {"c", "v", "x", "z", "a"}) {
    const std::string path = "/typed/one/" + std::string(key);
    const int before = server.requestCount(path);
    ASSERT_TRUE(xdotool({"key", std::string("ctrl+") + key}));
    EXPECT_TRUE(iterateUntil([&] { return server.requestCount(path) > before; }, seconds(20)))
        << "Ctrl+" << key << " reaches the page";
  }
  // F5 is the browser's, also from a page.
  const int loads = server.requestCount("/one");
  ASSERT_TRUE(xdotool({"key", "F5"}));
  EXPECT_TRUE(iterateUntil([&] { return server.requestCount("/one") > loads; }, seconds(20)));
  EXPECT_EQ(server.requestCount("/typed/one/F5"), 0);
  ASSERT_TRUE(browser.terminate());
  EXPECT_EQ(sessionTiles(), (std::vector<std::string>{server.url("/one") + " 1"}))
      << "no key opened or closed a tile";
}

// The zoom level of the session file's only tile; 1 where the file carries none.
double sessionZoom() {
  const Json session = Json::parse(testing::readTextFile(sessionPath()), nullptr, false);
  if (!session.is_object() || !session.contains("workspaces")) return 0;
  for (const Json& workspace : session["workspaces"]) {
    for (const Json& tile : workspace.value("tiles", Json::array())) return tile.value("zoom", 1.0);
  }
  return 0;
}

TEST_F(BrowserEndToEndTest, ControlWithTheWheelZoomsTheTileAndTheWheelAloneScrollsThePage) {
  // The page reports its width in CSS pixels (smaller when zoomed in) and how far it scrolled;
  // reports may arrive out of order, the latest counts.
  server.handle("/tall", [](SoupServerMessage* message) {
    testing::TestHttpServer::respond(
        message, 200,
        "<body style='margin:0'><div style='height:5000px'>tall</div><script>"
        "let sent = 0;"
        "const report = () => fetch('/state?n=' + ++sent + '&width=' + innerWidth + '&y=' +"
        "                           Math.round(scrollY));"
        "for (const event of ['load', 'resize', 'scroll']) addEventListener(event, report);"
        "</script></body>");
  });
  int latest = 0, width = 0, scrolled = -1;
  server.handle("/state", [&](SoupServerMessage* message) {
    const char* query = g_uri_get_query(soup_server_message_get_uri(message));
    int sent = 0, reportedWidth = 0, reportedScroll = 0;
    if (query &&
        std::sscanf(query, "n=%d&width=%d&y=%d", &sent, &reportedWidth, &reportedScroll) == 3 &&
        sent > latest) {
      latest = sent;
      width = reportedWidth;
      scrolled = reportedScroll;
    }
    testing::TestHttpServer::respond(message, 200, "");
  });
  testing::writeTextFile(
      sessionPath(), R"({"workspaces": [{"tiles": [{"url": ")" + server.url("/tall") + R"("}]}]})");
  BrowserProcess browser;
  ASSERT_TRUE(browser.waitForWindow());
  ASSERT_TRUE(iterateUntil([&] { return width > 0 && scrolled == 0; }, seconds(30)))
      << browser.log();
  std::optional<std::pair<int, int>> field;
  ASSERT_TRUE(iterateUntil(
      [&] { return (field = browser.topLeftAddressFieldCentre()).has_value(); }, seconds(20)));
  // The pointer over the page, below the tile's bar; the wheel goes on its own call, as keys
  // after a search would go to the window found.
  ASSERT_TRUE(xdotool({"search", "--name", kWindowName, "mousemove", "--window", "%1",
                       std::to_string(field->first), std::to_string(field->second + 150)}));
  ASSERT_TRUE(iterateUntil([&] { return sessionZoom() == 1.0; }, seconds(20)));
  const int unzoomedWidth = width;

  // The wheel alone: the page scrolls, the tile keeps its zoom.
  ASSERT_TRUE(xdotool({"click", "--repeat", "3", "5"}));
  ASSERT_TRUE(iterateUntil([&] { return scrolled > 0; }, seconds(20))) << browser.log();
  EXPECT_EQ(width, unzoomedWidth);

  // Control and the wheel down: one step out. Up twice: back, then one step in.
  const int scrolledBefore = scrolled;
  ASSERT_TRUE(xdotool({"keydown", "ctrl", "click", "5", "keyup", "ctrl"}));
  ASSERT_TRUE(iterateUntil([&] { return sessionZoom() == 0.9; }, seconds(20)))
      << testing::readTextFile(sessionPath()) << browser.log();
  ASSERT_TRUE(iterateUntil([&] { return width > unzoomedWidth; }, seconds(20)))
      << "the page itself is smaller";
  EXPECT_GE(scrolled, scrolledBefore / 2) << "Control and the wheel do not scroll the page";
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(xdotool({"keydown", "ctrl", "click", "4", "keyup", "ctrl"}));
  ASSERT_TRUE(iterateUntil([&] { return sessionZoom() == 1.1; }, seconds(20)))
      << testing::readTextFile(sessionPath()) << browser.log();
  ASSERT_TRUE(iterateUntil([&] { return width < unzoomedWidth; }, seconds(20)))
      << width << " wide, " << unzoomedWidth << " at 100 %";
  ASSERT_TRUE(browser.terminate());
}

// A page that asks to print as it loads (refused: no user action) and from a button filling
// its tile; "/asked" tells that the request on load has been answered.
constexpr const char* kPrintingPage =
    "<html><body style='margin:0'><button style='width:100vw;height:100vh' "
    "onclick='print()'>Print</button><script>"
    "addEventListener('load', () => { print(); fetch('/asked'); });"
    "</script></body></html>";

bool printDialogShown() {
  return xdotool({"search", "--onlyvisible", "--name", "^Print$"});
}

TEST_F(BrowserEndToEndTest, APageOpensThePrintDialogOnlyOnAClickAndQuittingCancelsIt) {
  server.handle("/printing", [](SoupServerMessage* message) {
    testing::TestHttpServer::respond(message, 200, kPrintingPage);
  });
  server.handle("/asked", [](SoupServerMessage* message) {
    testing::TestHttpServer::respond(message, 200, "");
  });
  testing::writeTextFile(sessionPath(), R"({"workspaces": [{"tiles": [{"url": ")" +
                                            server.url("/printing") + R"("}]}]})");
  const std::vector<std::pair<const char*, std::vector<std::string>>> ways = {
      {"Control+Q in the dialog", {"key", "ctrl+q"}},
      {"a termination signal", {}},
  };
  for (const auto& [what, keys] : ways) {
    SCOPED_TRACE(what);
    const int asked = server.requestCount("/asked");
    BrowserProcess browser;
    ASSERT_TRUE(browser.waitForWindow());
    ASSERT_TRUE(iterateUntil([&] { return server.requestCount("/asked") > asked; }, seconds(30)))
        << browser.log();
    EXPECT_TRUE(iterateUntil(
        [&] { return browser.log().find("Refused printing from") != std::string::npos; },
        seconds(20)))
        << "not on load\n"
        << browser.log();
    EXPECT_FALSE(printDialogShown());
    ASSERT_TRUE(xdotool({"search", "--name", kWindowName, "mousemove", "--window", "%1", "640",
                         "500", "click", "1"}));
    ASSERT_TRUE(iterateUntil(printDialogShown, seconds(20))) << browser.log();
    if (keys.empty()) {
      ASSERT_TRUE(browser.terminate()) << browser.log();
    } else {
      ASSERT_TRUE(xdotool(keys));
      ASSERT_TRUE(browser.waitForExit(seconds(20))) << browser.log();
    }
    EXPECT_TRUE(browser.exitedCleanly());
    EXPECT_FALSE(printDialogShown());
  }
}

}  // namespace
}  // namespace quill
