// What a hostile page tries, on real WebKit: each attack and what must hold afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "xdotool.h"

namespace quill {
namespace {

using testing::iterateUntil;
using testing::TestHttpServer;

// The longest time the main loop went without running a 10 ms timer: a frozen window shows
// here as a gap of the freeze's length.
class LoopGapProbe {
 public:
  // Timing starts at construction, so the first tick measures the time since then. The timer holds
  // a raw pointer to this object, which is why the probe can be neither copied nor moved.
  LoopGapProbe() : last_(g_get_monotonic_time()) {
    source_ = g_timeout_add(10, &LoopGapProbe::tick, this);
  }
  // The timer has to go before the object does, or the next tick would write through a dangling
  // pointer.
  ~LoopGapProbe() { g_source_remove(source_); }
  LoopGapProbe(const LoopGapProbe&) = delete;
  LoopGapProbe& operator=(const LoopGapProbe&) = delete;
  // Only a gap that a later tick has closed is counted, so the loop must run once more after a
  // freeze before this is read. The regular 10 ms wait is part of each gap, and the division drops
  // fractions: 12,900 µs gives 12.
  gint64 longestGapMs() const { return longestUs_ / 1000; }

 private:
  // Runs on the main loop, so it can't run while the loop is blocked; the first tick after a
  // freeze sees the whole freeze as now - last_. Returning G_SOURCE_CONTINUE keeps the timer
  // repeating and its id valid for the destructor.
  static gboolean tick(gpointer data) {
    auto* self = static_cast<LoopGapProbe*>(data);
    const gint64 now = g_get_monotonic_time();
    self->longestUs_ = std::max(self->longestUs_, now - self->last_);
    self->last_ = now;
    return G_SOURCE_CONTINUE;
  }

  // Monotonic time in microseconds, so a change of the wall clock can't fake a gap.
  gint64 last_;
  gint64 longestUs_ = 0;
  guint source_ = 0;
};

// A freeze, not a stall: slow machines and sanitizers stretch every gap, and the window is
// plainly frozen well before a second.
constexpr gint64 kFrozenMs = 1000;

// Gives each test a log that it can search and helpers that tell an attack's effects from earlier
// ones. Such a check takes events.size() before the attack and passes it on as the place to start
// from.
class HostilePageTest : public testing::HostTest {
 protected:
  HostilePageTest() {
    log.setEnabled(true);
    // The line comes as a string_view, so it is stored as a std::string of its own that stays
    // valid after the sink returns.
    log.setSink([this](std::string_view line) { logLines.emplace_back(line); });
    server.handle("/page", [](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200, "<title>page</title><p>page</p>");
    });
  }

  // Counts from index from to the end. A from larger than events.size() would put the start beyond
  // the end, so pass a size taken earlier from the same list.
  std::size_t countEvents(const std::string& method, std::size_t from = 0) const {
    return static_cast<std::size_t>(
        std::count_if(events.begin() + static_cast<std::ptrdiff_t>(from), events.end(),
                      [&](const MethodCall& e) { return e.method == method; }));
  }
  // Searches the log from the start of the test, not from a mark. A line counts once however often
  // it contains part.
  std::size_t countLogLines(const std::string& part) const {
    return static_cast<std::size_t>(std::count_if(
        logLines.begin(), logLines.end(),
        [&](const std::string& line) { return line.find(part) != std::string::npos; }));
  }
  bool anyLogLineHas(const std::string& part) const { return countLogLines(part) > 0; }

  // Shows a page that fills the window and waits until it can be clicked.
  void showPage(const std::string& tileId, const std::string& path, const std::string& body) {
    // The handler runs later, from the main loop, so it holds its own copy of body instead of a
    // reference to the argument.
    server.handle(path, [body](SoupServerMessage* m) { TestHttpServer::respond(m, 200, body); });
    embed(tileId, server.url(path));
    ASSERT_TRUE(waitForState(tileId, "finish"));
    GtkWidget* view = GTK_WIDGET(manager->webView(tileId));
    // A finished load isn't enough for X input: the view also needs a size, and the window must be
    // active, before a click can reach the page.
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_width(view) > 0 && window.is_active(); }));
  }

  // A real click (X input) in the middle of the window.
  static bool clickWindow() {
    // %1 stands for the first window the search found, and --window makes 400, 300 relative to
    // that window instead of the screen.
    return testing::xdotool({"search", "--onlyvisible", "--name", "quill-host-test", "mousemove",
                             "--window", "%1", "400", "300", "click", "1"});
  }

  // Waits for a registryChanged event carrying the marker, posted after an attack.
  bool markerArrives(const std::string& tileId, int marker, std::size_t from) {
    // Posted on the same tile and handler as the attack, after the attack's script. Anything the
    // attack got through should therefore be in events by the time the marker is found.
    evaluate(tileId, "webkit.messageHandlers.registryChanged.postMessage({marker: " +
                         std::to_string(marker) + "}); 'ok'");
    // Comparing the number keeps a marker from another round from ending the wait.
    return waitForEvent(
               [&](const MethodCall& e) {
                 return e.method == "registryChanged" && e.arguments["marker"] == Value(marker);
               },
               from)
        .has_value();
  }

  // Filled by the sink in the order of logging and not cleared between the rounds of a test.
  std::vector<std::string> logLines;
};

TEST_F(HostilePageTest, OversizedScriptMessagesAreDroppedWithoutFreezingTheWindow) {
  struct Attack {
    const char* what;
    const char* script;
    // The words the log line must use for the limit, as in "over the key count limit".
    const char* limit;
  };
  // The first attack is cheap to build and ruinous to expand: ten rounds of eight references make
  // only ten arrays, but walking them by value reaches 8^10 = 1,073,741,824 ones. The others each
  // push one other measure: depth, array length, keys or string size.
  const Attack attacks[] = {
      {"a shared reference reached a billion times",
       "let o = 1; for (let i = 0; i < 10; i++) o = [o, o, o, o, o, o, o, o]; post({o})",
       "value count"},
      {"nesting forty deep", "let o = 1; for (let i = 0; i < 40; i++) o = {o}; post(o)",
       "nesting depth"},
      {"an array of three million", "post(new Array(3e6))", "value count"},
      {"an object of 20,000 keys",
       "const o = {}; for (let i = 0; i < 20000; i++) o['k' + i] = i; post(o)", "key count"},
      {"a string of 8 MB", "post({s: 'x'.repeat(8 * 1024 * 1024)})", "string size"},
  };
  showPage("attacker", "/attacker", "<p>attacker</p>");
  embed("other", server.url("/page"));
  ASSERT_TRUE(waitForState("other", "finish"));
  int marker = 0;
  for (const Attack& attack : attacks) {
    SCOPED_TRACE(attack.what);
    const std::size_t mark = events.size();
    // A fresh probe for each attack, so that a freeze is reported under the attack that caused it.
    LoopGapProbe probe;
    // The arrow function gives post and o a scope of their own; the same tile runs all the
    // scripts, and a second top-level const post would be a redeclaration error.
    evaluate("attacker", std::string("(() => { const post = m => "
                                     "webkit.messageHandlers.registryChanged.postMessage(m); ") +
                             attack.script + "; return 'ok'; })()");
    ASSERT_TRUE(markerArrives("attacker", ++marker, mark));
    EXPECT_LT(probe.longestGapMs(), kFrozenMs);
    EXPECT_EQ(countEvents("registryChanged", mark), 1u) << "only the marker arrives";
  }
  // Drops are logged, at most one line a second per tile (a page can cause them at will).
  EXPECT_TRUE(anyLogLineHas("Dropped a script message from attacker: over the value count limit"));
  // Since lines are limited by time, which of the later attacks gets one depends on the machine's
  // speed. So only the first drop is required above, and here every drop line that did appear must
  // name one of the table's limits.
  for (const std::string& line : logLines) {
    if (line.find("Dropped a script message") == std::string::npos) continue;
    EXPECT_TRUE(std::any_of(std::begin(attacks), std::end(attacks), [&](const Attack& attack) {
      return line.find(std::string("over the ") + attack.limit + " limit") != std::string::npos;
    })) << line;
  }
  // The other tile still loads pages.
  const std::size_t mark = events.size();
  // The mark is needed because this tile has already finished once; without it the old event would
  // satisfy the wait.
  call("navigate", Value::map({{"tileId", "other"}, {"url", server.url("/page?again")}}));
  EXPECT_TRUE(waitForState("other", "finish", mark));
}

TEST_F(HostilePageTest, NumbersAPageChoosesArriveSafely) {
  showPage("t", "/numbers", "<p>numbers</p>");
  const std::size_t mark = events.size();
  evaluate("t",
           "webkit.messageHandlers.registryChanged.postMessage("
           "{nan: NaN, inf: -Infinity, huge: 1e300, whole: 7, marker: 1}); 'ok'");
  const auto event =
      waitForEvent([](const MethodCall& e) { return e.method == "registryChanged"; }, mark);
  ASSERT_TRUE(event);
  const Value& arguments = event->arguments;
  // The page doesn't send this key, so it was added on the way to the app.
  EXPECT_EQ(arguments["changed"], Value(true));
  // NaN and the infinities arrive as the empty Value, not as numbers.
  EXPECT_EQ(arguments["nan"], Value());
  EXPECT_EQ(arguments["inf"], Value());
  // 1e300 is far beyond a 64-bit integer, so it has to stay a floating-point value, while the
  // whole 7 below equals an integer Value.
  EXPECT_EQ(arguments["huge"], Value(1e300));
  EXPECT_EQ(arguments["whole"], Value(7));
}

TEST_F(HostilePageTest, AFloodOfScriptMessagesIsCutToTheRate) {
  showPage("flood", "/flood", "<p>flood</p>");
  const std::size_t mark = events.size();
  LoopGapProbe probe;
  // Taken before the script runs, so the elapsed time below covers every message.
  const gint64 started = g_get_monotonic_time();
  evaluate("flood",
           "for (let i = 0; i < 3000; i++) "
           "webkit.messageHandlers.registryChanged.postMessage({i}); 'ok'");
  // Whichever side's second ends first names the flood: the host's rate or the page's.
  const auto floodLines = [&] {
    return countLogLines("Dropping script messages from flood: over 50 a second") +
           countLogLines("Dropped a script message from flood: over the message rate limit");
  };
  ASSERT_TRUE(iterateUntil([&] { return floodLines() > 0; }));
  // The messages after the fiftieth of a second go nowhere: a fixed time shows their absence.
  iterateUntil([] { return false; }, std::chrono::milliseconds(500));
  // Whole seconds begun since the start: 0.6 s gives 1 and allows 50 messages, 1.2 s gives 2 and
  // allows 100. A slow machine thus gets a higher bound instead of a failure.
  const gint64 windows = (g_get_monotonic_time() - started) / 1'000'000 + 1;
  const std::size_t arrived = countEvents("registryChanged", mark);
  // The limit must not swallow what lies within the rate: the first fifty still arrive.
  EXPECT_GE(arrived, 50u);
  EXPECT_LE(arrived, static_cast<std::size_t>(50 * windows));
  // Two for each second, because both texts that floodLines() adds up may appear.
  EXPECT_LE(floodLines(), static_cast<std::size_t>(2 * windows))
      << "one line per second of flood, not one per message";
  EXPECT_LT(probe.longestGapMs(), kFrozenMs);
}

// Pages that try to open tiles: only a user's click opens one, only one, and only a web page.
TEST_F(HostilePageTest, PagesOpenATileOnlyFromAUserActionAndOnlyAWebPage) {
  struct Attempt {
    const char* what;
    std::string onClick;  // the page's click handler; empty: the page acts on its own
    std::string onLoad;
    std::vector<std::string> expectedUrls;
    // Words the refusal's log line must contain; null where no such line is waited for.
    const char* refusal;
  };
  const std::string page = server.url("/page");
  // The number in ?n= shows which of the eight calls won: only the first, n=0, may open a tile.
  const std::vector<Attempt> attempts = {
      {"a link with target _blank", "", "", {page}, nullptr},
      {"window.open from a click", "window.open('" + page + "')", "", {page}, nullptr},
      {"eight window.open from one click",
       "for (let i = 0; i < 8; i++) window.open('" + page + "?n=' + i)",
       "",
       {page + "?n=0"},
       "not opened by a user action"},
      // WebKit itself blocks this one; what matters is that nothing opens.
      {"window.open without a click", "", "window.open('" + page + "')", {}, nullptr},
      {"a local file from a click", "window.open('file:///etc/passwd')", "", {}, "web pages"},
      {"a data URL from a click",
       "window.open('data:text/html,<p>spoof</p>')",
       "",
       {},
       "web pages"},
  };
  int n = 0;
  for (const Attempt& attempt : attempts) {
    SCOPED_TRACE(attempt.what);
    const std::string tileId = "opener" + std::to_string(++n);
    // The link exists only when the page has no script of its own. It is a full window high, so
    // the click in the middle hits it; in the other attempts the div takes the click.
    const std::string link =
        attempt.onClick.empty() && attempt.onLoad.empty()
            ? "<a href='" + page + "' target='_blank' style='display:block;height:100vh'>x</a>"
            : "";
    // onClick goes into a double-quoted attribute, so the scripts above use single quotes only.
    // The click bubbles from the div up to the window, so clicked becomes true only after the
    // div's handler has run.
    const std::string body = "<body style='margin:0'>" + link +
                             "<div style='height:100vh' onclick=\"" + attempt.onClick +
                             "\"></div><script>" +
                             "addEventListener('click', () => { window.clicked = true; });" +
                             attempt.onLoad + "</script></body>";
    // Both marks are taken before the page is shown, because an onLoad script acts while it loads.
    const std::size_t logMark = logLines.size();
    const std::size_t mark = events.size();
    showPage(tileId, "/" + tileId, body);
    ASSERT_TRUE(clickWindow());
    const auto requestedUrls = [&] {
      std::vector<std::string> urls;
      for (std::size_t i = mark; i < events.size(); ++i) {
        if (events[i].method == "newTileRequest")
          urls.push_back(events[i].arguments.stringOr("url"));
      }
      return urls;
    };
    const auto refused = [&] {
      // Must not be called with a null refusal, since find would read through it; the wait below
      // tests the pointer first. The line has to begin with this tile's refusal, so other tiles'
      // lines don't count.
      return std::any_of(logLines.begin() + static_cast<std::ptrdiff_t>(logMark), logLines.end(),
                         [&](const std::string& line) {
                           return line.find("Refused a new tile from " + tileId) == 0 &&
                                  line.find(attempt.refusal) != std::string::npos;
                         });
    };
    // Waits for at least the expected number, and the comparison below then catches any surplus.
    // Where neither a URL nor a refusal is expected this is true at once, and the wait for the
    // click does the work.
    EXPECT_TRUE(iterateUntil([&] {
      return requestedUrls().size() >= attempt.expectedUrls.size() &&
             (!attempt.refusal || refused());
    }));
    // The page's click handling is over once its last listener ran.
    EXPECT_TRUE(
        iterateUntil([&] { return evaluate(tileId, "String(!!window.clicked)") == "true"; }));
    const std::vector<std::string> urls = requestedUrls();
    EXPECT_EQ(urls, attempt.expectedUrls);
    // The window is emptied after each attempt so that the next page lies under the click.
    call("disposeWebView", Value::map({{"tileId", tileId}}));
    while (Gtk::Widget* child = box.get_first_child()) box.remove(*child);
  }
}

TEST_F(HostilePageTest, PasswordsInAddressesNeverReachTheLog) {
  std::string withSecret = server.url("/page");
  withSecret.insert(withSecret.find("://") + 3, "user:sentinel-secret@");
  call("createWebView", Value::map({{"tileId", "t"}, {"url", withSecret}}));
  ASSERT_TRUE(waitForState("t", "finish"));
  // With an empty log the loop below would pass without checking anything.
  ASSERT_FALSE(logLines.empty());
  for (const std::string& line : logLines)
    EXPECT_EQ(line.find("sentinel-secret"), std::string::npos) << line;
  // Shows that the address was logged with its credentials masked, so the check above didn't pass
  // merely because the address was left out.
  EXPECT_TRUE(anyLogLineHas("user:***@"));
}

}  // namespace
}  // namespace quill
