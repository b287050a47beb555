// A news-like page of the benchmark's own with 30 third-party requests from local "ad" and
// "tracker" servers (delays and sizes like real ones: scripts that add requests, iframes,
// images, beacons), loaded by the browser's host (its web-view manager and content filters, in a
// window) with blocking and without, alternately; then the start-up cost of the compiled real
// EasyList + EasyPrivacy from the cache. Numbers, not pass/fail. Run pinned to two cores:
//   taskset -c 0,1 scripts/with-display build/bench/blocking_bench
#include <gtk/gtk.h>
#include <gtkmm.h>
#include <gtkmm/init.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/async/completion.h"
#include "base/async/glib_event_loop.h"
#include "base/utils/files.h"
#include "core/blocking/filter_list_conversion.h"
#include "host/browser_webview_manager.h"
#include "host/profile_sessions.h"
#include "host/webview_container.h"
#include "main_loop_wait.h"

namespace quill {
namespace {

using Clock = std::chrono::steady_clock;

// Rules in the published syntax, as EasyList and EasyPrivacy write them for such servers.
constexpr char kBenchList[] =
    "/adserver/*$third-party\n"
    "/ad-frame/*\n"
    "/banners/*$image,third-party\n"
    "/pixel.gif?\n"
    "/collect?$ping,xmlhttprequest\n"
    "||localhost^*/analytics.js\n"
    "##.ad-slot\n";

// One local server whose paths answer after a delay with a body of a size, counting requests
// and the bytes it sent.
class DelayedServer {
 public:
  // A canned answer for one path: how long to hold it back, then what to send.
  struct Reply {
    int delayMs;
    std::string contentType;
    std::string body;
  };
  DelayedServer() {
    // The null path makes handle the handler for every request, and passing this as its data means
    // the object must not move or die while the server runs. Port 0 asks the system for a free
    // port, which is then read back from the listening address, so three servers can run side by
    // side.
    server_ = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server_, nullptr, handle, this, nullptr);
    GError* error = nullptr;
    soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error);
    GSList* uris = soup_server_get_uris(server_);
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~DelayedServer() { g_object_unref(server_); }
  void add(const std::string& path, Reply reply) { replies_[path] = std::move(reply); }
  int port() const { return port_; }
  // Requests count unknown paths too. Bytes count bodies only, without headers, and are added when
  // the reply is prepared, not when the client has received it.
  std::size_t requests = 0;
  std::size_t bytes = 0;

 private:
  struct Pending {
    DelayedServer* server;
    SoupServerMessage* message;
  };
  // Looks the path up and prepares the whole reply at once, then pauses the message so that
  // nothing goes out until a timer resumes it. The delay therefore never blocks the main loop,
  // which the browser's host shares in this process.
  static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                     gpointer data) {
    auto* self = static_cast<DelayedServer*>(data);
    // The path comes without its query string, so "/pixel.gif?id=3" finds the entry for
    // "/pixel.gif".
    auto reply = self->replies_.find(path);
    ++self->requests;
    if (reply == self->replies_.end()) {
      soup_server_message_set_status(message, 404, nullptr);
      return;
    }
    soup_server_message_set_status(message, 200, nullptr);
    // Every tile loads the same addresses. Without this header the engine could answer later runs
    // from its cache, and the request and byte counts would shrink from run to run.
    soup_message_headers_append(soup_server_message_get_response_headers(message), "Cache-Control",
                                "no-store");
    soup_server_message_set_response(message, reply->second.contentType.c_str(), SOUP_MEMORY_COPY,
                                     reply->second.body.data(), reply->second.body.size());
    self->bytes += reply->second.body.size();
    soup_server_message_pause(message);
    // The timer holds its own reference, because the client may drop the connection before the
    // delay is over; the callback gives it back.
    g_object_ref(message);
    g_timeout_add(
        reply->second.delayMs,
        [](gpointer held) -> gboolean {
          auto* pending = static_cast<SoupServerMessage*>(held);
          soup_server_message_unpause(pending);
          g_object_unref(pending);
          return G_SOURCE_REMOVE;
        },
        message);
  }

  SoupServer* server_ = nullptr;
  int port_ = 0;
  std::map<std::string, Reply> replies_;
};

std::string filler(std::size_t bytes) {
  return std::string(bytes, 'x');
}

// PSS of this process and its descendants (the engine's web and network processes), in MiB.
double treePssMiB() {
  // One pass over /proc builds a map from parent to children, since each process's stat names only
  // its parent. The walk below then follows that map down from this process.
  std::map<int, std::vector<int>> children;
  GDir* proc = g_dir_open("/proc", 0, nullptr);
  while (const char* name = g_dir_read_name(proc)) {
    // Names that are not numbers, such as "self" or "meminfo", give 0 and are skipped.
    const int pid = std::atoi(name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(name) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The command name stands in parentheses and may itself hold spaces or a ")", so fields are
    // counted from the last one. In "42 (a b) S 7" the text after ") " is "S 7": state S, parent
    // 7. A process that ended meanwhile reads as empty text and is skipped.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    std::string state;
    int parent = 0;
    rest >> state >> parent;
    children[parent].push_back(pid);
  }
  g_dir_close(proc);
  double kib = 0;
  std::vector<int> pending{getpid()};
  // PSS divides each shared page among the processes that map it, so adding it up over the tree
  // does not count shared libraries several times as RSS would. A process whose rollup cannot be
  // read adds nothing.
  while (!pending.empty()) {
    const int pid = pending.back();
    pending.pop_back();
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
      // The colon keeps out the finer "Pss_..." lines. The number is in kB, and atof stops at the
      // unit.
      if (line.starts_with("Pss:")) kib += std::atof(line.c_str() + 4);
    }
    for (int child : children[pid]) pending.push_back(child);
  }
  return kib / 1024;
}

struct Servers {
  DelayedServer news, ads, trackers;

  Servers() {
    // The members are already listening when this body runs, so their ports are known and can be
    // written into the page.
    const std::string ad = "http://localhost:" + std::to_string(ads.port());
    const std::string tracker = "http://localhost:" + std::to_string(trackers.port());
    std::string page = "<html><head><title>News</title></head><body><h1>Today</h1>";
    // Delays run from 120 to 270 ms. The padding sits inside a script comment, so it costs
    // transfer and scanning but runs nothing. Blocking one tag also saves its extra image, which
    // only the script asks for.
    for (int i = 0; i < 6; ++i) {
      // Each ad script adds one more image, as ad loaders do.
      ads.add("/adserver/tag" + std::to_string(i) + ".js",
              {120 + 30 * i, "text/javascript",
               "var i=new Image();i.src='" + ad + "/banners/extra" + std::to_string(i) +
                   ".png';document.body.appendChild(i);/*" + filler(40 * 1024) + "*/"});
      ads.add("/banners/extra" + std::to_string(i) + ".png", {150, "image/png", filler(25 * 1024)});
      page += "<script async src='" + ad + "/adserver/tag" + std::to_string(i) + ".js'></script>";
    }
    // Images of 20 to 55 KiB after 100 to 240 ms. Their wrapper has the class that the list's
    // "##.ad-slot" rule hides, so network rules and element hiding both have work here.
    for (int i = 0; i < 8; ++i) {
      ads.add("/banners/b" + std::to_string(i) + ".png",
              {100 + 20 * i, "image/png", filler((20 + 5 * i) * 1024)});
      page += "<div class='ad-slot'><img src='" + ad + "/banners/b" + std::to_string(i) +
              ".png'></div>";
    }
    // A frame's image is requested only once the frame's own document has arrived, so this chain
    // takes at least 200 + 180 ms, and the page's load event waits for it.
    for (int i = 0; i < 4; ++i) {
      ads.add("/ad-frame/f" + std::to_string(i) + ".html",
              {200, "text/html",
               "<img src='" + ad + "/banners/inframe" + std::to_string(i) + ".png'>" +
                   filler(10 * 1024)});
      ads.add("/banners/inframe" + std::to_string(i) + ".png",
              {180, "image/png", filler(30 * 1024)});
      page += "<iframe src='" + ad + "/ad-frame/f" + std::to_string(i) + ".html'></iframe>";
    }
    // The differing ids make six separate addresses, so the engine cannot share one fetch between
    // them. The server needs only one entry, which each turn writes again with the same content.
    for (int i = 0; i < 6; ++i) {
      trackers.add("/pixel.gif", {60, "image/gif", filler(43)});
      page += "<img src='" + tracker + "/pixel.gif?id=" + std::to_string(i) + "'>";
    }
    // Neither tag is async, so the parser stops at each until it has answered or been blocked. The
    // second path exercises the "*" in the list's analytics rule, which also has to span the port.
    trackers.add("/analytics.js", {250, "text/javascript", filler(90 * 1024)});
    trackers.add("/v2/analytics.js", {250, "text/javascript", filler(60 * 1024)});
    page += "<script src='" + tracker + "/analytics.js'></script>";
    page += "<script src='" + tracker + "/v2/analytics.js'></script>";
    trackers.add("/collect", {40, "text/plain", ""});
    // The beacons go out from the load handler, so they fall outside the measured load time and
    // are counted only because main waits a little afterwards.
    page += "<p>" + filler(20 * 1024) + "</p><script>addEventListener('load',function(){";
    for (int i = 0; i < 4; ++i)
      page += "navigator.sendBeacon('" + tracker + "/collect?e=" + std::to_string(i) + "','x');";
    page += "});</script></body></html>";
    news.add("/", {30, "text/html", page});
    // A page without third-party requests, so that start-up timings show the cost of the filters
    // and not their savings.
    news.add("/plain", {30, "text/html", "<html><body><p>Plain.</p></body></html>"});
  }
  std::size_t thirdPartyRequests() const { return ads.requests + trackers.requests; }
  std::size_t bytes() const { return news.bytes + ads.bytes + trackers.bytes; }
  void reset() {
    // Called before each load, so the counters describe one load alone.
    for (DelayedServer* server : {&news, &ads, &trackers}) server->requests = server->bytes = 0;
  }
};

// A browser host in a window, driven on the main loop of this process. Each instance starts
// afresh, which lets the start-up measurements build one per sample.
class Host {
 public:
  Host() {
    log_.setEnabled(false);
    manager_ = std::make_unique<BrowserWebViewManager>(loop_, log_, sessions_);
    window_.set_default_size(1000, 800);
    window_.set_child(box_);
    window_.present();
  }
  ~Host() {
    while (Gtk::Widget* child = box_.get_first_child()) box_.remove(*child);
    // The containers have left the box by now, so none is still in the window when the manager
    // goes.
    manager_.reset();
    window_.destroy();
    // Runs what the teardown left queued while the loop, log and sessions still exist, for at most
    // five seconds.
    testing::iterateUntil([] { return !g_main_context_pending(nullptr); }, std::chrono::seconds(5));
  }
  BrowserWebViewManager& manager() { return *manager_; }

  // Seconds until the page's load has finished (every image, script and frame). The view is
  // made as the program makes a tile's: through the creation queue, a step per turn.
  double load(const std::string& tileId, const std::string& url, ProfileId profileId) {
    // The clock starts before the view is requested, so its creation is part of the result.
    const auto start = Clock::now();
    const Completion<Done> made = manager_->ensureWebViewSoon(tileId, url, profileId, "");
    box_.append(*manager_->createContainer(tileId, url, profileId));
    // The queue works only while the main loop turns, and the view can be looked up only after it
    // has been made.
    testing::iterateUntil([&] { return made.isDone(); }, std::chrono::seconds(60));
    WebKitWebView* view = manager_->webView(tileId);
    bool finished = false;
    const gulong handler = g_signal_connect(
        view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
          if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
        }),
        &finished);
    // After 60 s the wait ends regardless, and the returned time then includes all of it.
    testing::iterateUntil([&] { return finished; }, std::chrono::seconds(60));
    // The handler writes to a local variable, so it must be gone before this method returns.
    g_signal_handler_disconnect(view, handler);
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
  void dispose(const std::string& tileId) {
    while (Gtk::Widget* child = box_.get_first_child()) box_.remove(*child);
    // The container is out of the box before its view is disposed of.
    manager_->disposeWebView(tileId);
  }

 private:
  // The order of these members matters: the manager is built from the loop, log and sessions, and
  // so must be destroyed before them.
  GlibEventLoop loop_;
  HostLog log_;
  ProfileSessions sessions_{log_};
  std::unique_ptr<BrowserWebViewManager> manager_;
  Gtk::Window window_;
  Gtk::Box box_;
};

// Hands over the lists and turns the main loop until each has reported as settled. Returns false
// if five minutes pass first.
bool bringIntoForce(ContentFilters& filters, std::vector<ContentFilterList> lists) {
  std::size_t settled = 0;
  // Read before the vector is moved away below.
  const std::size_t wanted = lists.size();
  filters.setListSettled([&](const std::string&, bool) { ++settled; });
  filters.setLists(std::move(lists));
  const bool done =
      testing::iterateUntil([&] { return settled == wanted; }, std::chrono::minutes(5));
  // The callback refers to this function's locals, so it must not stay registered after the
  // return.
  filters.setListSettled(nullptr);
  return done;
}

// Converts a list's text and writes each resulting part to a file of its own: key "easylist" with
// two parts gives easylist-0.json and easylist-1.json. The returned list carries only the paths,
// and the key must differ between lists in one directory or they overwrite each other.
ContentFilterList writeList(const std::string& directory, const std::string& key,
                            const std::string& text) {
  const ConvertedFilterList converted = convertFilterList(text);
  ContentFilterList list{key, "bench", {}};
  for (std::size_t part = 0; part < converted.parts.size(); ++part) {
    list.partFiles.push_back(directory + "/" + key + "-" + std::to_string(part) + ".json");
    writeFileAtomically(list.partFiles.back(), converted.parts[part]);
  }
  return list;
}

// Seconds from a host's start to its first page loaded, as the program starts: the host holds
// the page until the lists cached before are in force. Without lists: blocking off.
double startToFirstPage(const std::string& url, const std::vector<ContentFilterList>& lists) {
  // Taken before the host is built, so the window and the manager count as part of the start.
  const auto start = Clock::now();
  Host host;
  if (lists.empty()) {
    // This must be the profile that load uses below, or blocking would stay on for the page.
    host.manager().setProfilesWithoutBlocking({ProfileId(1)});
  } else {
    // Asked for before the lists are handed over and the page is requested, so the wait for the
    // filters falls inside the measured time.
    host.manager().contentFilters().awaitKeptLists();
    host.manager().contentFilters().setLists(lists);
  }
  host.load("s", url, ProfileId(1));
  // Read before the dispose and the host's destructor, so teardown is not measured.
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  host.dispose("s");
  return seconds;
}

// Sorts its own copy. The values must not be empty; an even count gives the upper of the two
// middle ones, so four values give the third smallest.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace
}  // namespace quill

int main() {
  using namespace quill;
  if (!gtk_init_check()) {
    std::fprintf(stderr, "blocking_bench needs a display (scripts/with-display)\n");
    return 1;
  }
  // There is no Gtk::Application here to set up the C++ wrappers, so this must come before the
  // first gtkmm widget.
  Gtk::init_gtkmm_internals();
  char* home = g_dir_make_tmp("quill-blocking-bench-XXXXXX", nullptr);
  // Set before any host exists, so that data and compiled filters go to the temporary directory
  // instead of the user's own.
  g_setenv("XDG_DATA_HOME", (std::string(home) + "/data").c_str(), TRUE);
  g_setenv("XDG_CACHE_HOME", (std::string(home) + "/cache").c_str(), TRUE);
  // Text that is no number reads as 0 and becomes 1, so the medians below have a sample.
  const int runs = std::max(1, std::atoi(g_getenv("RUNS") ? g_getenv("RUNS") : "5"));

  Servers servers;
  const std::string url = "http://127.0.0.1:" + std::to_string(servers.news.port()) + "/";
  // Times and memory gather one value per run, while bytes and requests keep only the last run's.
  struct Sample {
    std::vector<double> loaded, pss;
    std::size_t bytes = 0, requests = 0;
  };
  std::map<bool, Sample> samples;
  {
    Host host;
    if (!bringIntoForce(host.manager().contentFilters(),
                        {writeList(home, "bench-list", kBenchList)})) {
      std::fprintf(stderr, "the benchmark's list did not compile\n");
      return 1;
    }
    int tile = 0;
    for (int run = 0; run < runs; ++run) {
      // Alternating within each run spreads warm-up and drift over both sides instead of favouring
      // the one measured later.
      for (bool blocking : {true, false}) {
        host.manager().setProfilesWithoutBlocking(blocking ? std::vector<ProfileId>{}
                                                           : std::vector<ProfileId>{ProfileId(1)});
        servers.reset();
        // A new id for every load gives each a fresh view: t0 with blocking, t1 without, t2 with
        // again.
        const std::string tileId = "t" + std::to_string(tile++);
        Sample& sample = samples[blocking];
        sample.loaded.push_back(host.load(tileId, url, ProfileId(1)));
        // Beacons and the ad scripts' own requests come after the load event.
        testing::iterateUntil([] { return false; }, std::chrono::milliseconds(500));
        // Measured while the view is still alive, since its processes are part of what is
        // compared.
        sample.pss.push_back(treePssMiB());
        sample.bytes = servers.bytes();
        sample.requests = servers.thirdPartyRequests();
        host.dispose(tileId);
      }
    }
  }
  std::printf("| measure | with blocking | without | ratio |\n|---|---|---|---|\n");
  const Sample& with = samples[true];
  const Sample& without = samples[false];
  // Ratios are with blocking over without, so a value below 1 means that blocking saved something.
  std::printf("| loaded, s (median of %d) | %.3f | %.3f | %.2f |\n", runs, median(with.loaded),
              median(without.loaded), median(with.loaded) / median(without.loaded));
  std::printf("| bytes transferred, KiB | %.0f | %.0f | %.2f |\n", with.bytes / 1024.0,
              without.bytes / 1024.0, double(with.bytes) / double(without.bytes));
  std::printf("| third-party requests made | %zu | %zu | |\n", with.requests, without.requests);
  std::printf("| whole-tree PSS, MiB | %.1f | %.1f | %.2f |\n", median(with.pss),
              median(without.pss), median(with.pss) / median(without.pss));

  // Start-up with the real lists compiled before, against a start without blocking.
  const std::string listDirectory =
      "/usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/"
      "uBlock0@raymondhill.net/assets/thirdparties/easylist/";
  std::vector<ContentFilterList> real;
  for (const char* name : {"easylist", "easyprivacy"}) {
    const std::optional<std::string> text = readFileIfExists(listDirectory + name + ".txt");
    if (!text) {
      std::fprintf(stderr, "%s%s.txt is missing (webext-ublock-origin-firefox)\n",
                   listDirectory.c_str(), name);
      return 1;
    }
    real.push_back(writeList(home, name, *text));
  }
  {
    // This host fills the cache that the starts below rely on, so it has to run first. The clock
    // starts once the host is built and covers the lists alone.
    Host host;
    const auto start = Clock::now();
    bringIntoForce(host.manager().contentFilters(), real);
    std::printf("\nfirst compile of EasyList + EasyPrivacy: %.1f s\n",
                std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::vector<double> cachedStart, bareStart, inForce;
  for (int run = 0; run < runs; ++run) {
    {
      const auto start = Clock::now();
      Host host;
      std::size_t settled = 0;
      host.manager().contentFilters().setListSettled([&](const std::string&, bool) {
        // Records the time at the report that completes the set, measured from before the host was
        // built.
        if (++settled == real.size())
          inForce.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      });
      host.manager().contentFilters().setLists(real);
      testing::iterateUntil([&] { return settled == real.size(); }, std::chrono::minutes(1));
      // The callback refers to the counter, which is declared after the host and so is destroyed
      // before it.
      host.manager().contentFilters().setListSettled(nullptr);
    }
    cachedStart.push_back(startToFirstPage(url + "plain", real));
    // Empty lists select the start without blocking. Taking both kinds in each run keeps them
    // under like conditions.
    bareStart.push_back(startToFirstPage(url + "plain", {}));
  }
  std::printf("cached lists in force after start: %.3f s (median of %d)\n", median(inForce), runs);
  std::printf(
      "start to first page loaded: cached filters %.3f s, without blocking %.3f s, "
      "ratio %.2f\n",
      median(cachedStart), median(bareStart), median(cachedStart) / median(bareStart));

  // Where the start's cost goes: the generic element hiding (selectors for every site) against
  // all the other rules, each compiled on its own.
  std::string hiding, others;
  // Only lines that begin with "##" apply to every site. "##.ad" goes to the first group, while
  // "example.com##.ad", network rules and exceptions go to the second.
  for (const char* name : {"easylist", "easyprivacy"}) {
    std::istringstream lines(*readFileIfExists(listDirectory + name + ".txt"));
    std::string line;
    while (std::getline(lines, line)) (line.starts_with("##") ? hiding : others) += line + "\n";
  }
  const std::vector<ContentFilterList> hidingOnly{writeList(home, "hiding", hiding)};
  const std::vector<ContentFilterList> othersOnly{writeList(home, "others", others)};
  // Each in a store of its own: a host removes from its store what it was not handed.
  const auto inStore = [&](const char* name) {
    g_setenv("XDG_CACHE_HOME", (std::string(home) + "/cache-" + name).c_str(), TRUE);
  };
  // Compiles each half once into its own cache, so the timed starts below find it there. The
  // directory must be chosen before the host is created.
  for (const auto& [name, lists] : {std::pair{"hiding", hidingOnly}, {"others", othersOnly}}) {
    inStore(name);
    Host host;
    bringIntoForce(host.manager().contentFilters(), lists);
  }
  std::vector<double> hidingStart, othersStart, bare;
  for (int run = 0; run < runs; ++run) {
    // Each start has to point at the store filled for its own list, or it would measure a compile
    // instead of a cached start.
    inStore("hiding");
    hidingStart.push_back(startToFirstPage(url + "plain", hidingOnly));
    inStore("others");
    othersStart.push_back(startToFirstPage(url + "plain", othersOnly));
    bare.push_back(startToFirstPage(url + "plain", {}));
  }
  std::printf(
      "start to first page loaded, generic element hiding only: %.3f s (ratio %.2f); every "
      "other rule: %.3f s (ratio %.2f); without blocking %.3f s\n",
      median(hidingStart), median(hidingStart) / median(bare), median(othersStart),
      median(othersStart) / median(bare), median(bare));
  // Copies the path, so home can be freed before the command runs. The exit status here tells only
  // whether the directory was removed.
  std::string remove = std::string("rm -rf '") + home + "'";
  g_free(home);
  return std::system(remove.c_str()) == 0 ? 0 : 1;
}
