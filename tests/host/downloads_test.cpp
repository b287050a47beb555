// Downloads through real WebKit views against the test's own server: the app's side (name,
// file, questions) on the app end of the channel, the host's on the other.
#include <algorithm>
#include <filesystem>

#include "base/utils/file_queue.h"
#include "core/downloads/download_manager.h"
#include "core/webview/webview_host.h"
#include "host/download_handler.h"
#include "host_fixture.h"

namespace quill {
namespace {

using testing::HostTest;
using testing::iterateUntil;
using testing::readTextFile;
using testing::TestHttpServer;
using testing::writeTextFile;

constexpr std::size_t kBigSize = 300'000;
constexpr std::size_t kSentBeforeTheServerStops = 60'000;

// Repeats a to z, so index 26 is 'a' again. Unlike a body of one repeated letter, this shows
// pieces written in the wrong order when the saved file is compared.
std::string bigBody() {
  std::string body(kBigSize, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
  return body;
}

// The attachment disposition is what turns an ordinary navigation into a download in these tests,
// even for text/plain, which a view could show by itself.
void respondAttachment(SoupServerMessage* message, const std::string& body, const char* type,
                       const char* disposition) {
  soup_message_headers_append(soup_server_message_get_response_headers(message),
                              "Content-Disposition", disposition);
  TestHttpServer::respond(message, 200, body, type);
}

class DownloadsTest : public HostTest {
 protected:
  DownloadsTest() {
    handler = std::make_unique<DownloadHandler>(*manager);
    // Set before a tile is opened, so that the handler watches a network session from its creation
    // on and misses no download started in it. The session is also passed to the fixture's
    // tracking.
    sessions->setSessionCreated([this](WebKitNetworkSession* session) {
      trackNetworkSession(session);
      handler->watch(session);
    });
    dispatcher->setDownloadHandler(handler.get());
    // The app's side, for real, on the app end of the channel.
    appSide = std::make_unique<WebViewHost>(channel.appEnd(), loop);
    // Keeps what the app was told as short texts in order of arrival, such as "t1 commit", "t1
    // finish" or "t1 download". Errors arrive on a stream of their own and join the same log.
    navigation = appSide->navigationEvents().listen([this](const NavigationEvent& event) {
      states.push_back(event.tileId + " " + std::string(nameOf(event.state)));
    });
    errors = appSide->navigationErrors().listen(
        [this](const NavigationError& error) { states.push_back(error.tileId + " error"); });
    downloads = std::make_unique<DownloadManager>(
        loop, *appSide, tiles, files, saves, DownloadDesktop{}, [this] { return directory(); });
    Task<void> loading = downloads->load();
    iterateUntil([&] { return loading.isReady(); });

    server.handle("/page", [](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200,
                              "<html><head><title>Page</title></head><body>p</body></html>");
    });
    // The suggested name tries to leave the directory and to be a hidden file. The saved name has
    // to come out as report.txt.
    server.handle("/files/report.txt", [](SoupServerMessage* m) {
      respondAttachment(m, "hello report\n", "text/plain",
                        "attachment; filename=\"../.report.txt\"");
    });
    // The flag is read at each request, so a test can let the first attempt break off and the
    // retry succeed at the same address.
    server.handle("/files/big.dat", [this](SoupServerMessage* m) {
      if (serverStopsMidway) {
        stopMidway(m);
        return;
      }
      respondAttachment(m, bigBody(), "application/octet-stream",
                        "attachment; filename=\"big.dat\"");
    });
    // No file name in the header: the name auto.pdf has to come from the address.
    server.handle("/files/auto.pdf", [](SoupServerMessage* m) {
      respondAttachment(m, "%PDF-1.4 auto", "application/pdf", "attachment");
    });
    // Starts a download by itself once loaded: no click, no key.
    server.handle("/auto", [](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200,
                              "<html><head><title>Auto</title></head><body><script>"
                              "addEventListener('load', () => setTimeout(() => {"
                              "  location.href = '/files/auto.pdf'; }, 0));"
                              "</script></body></html>");
    });
  }
  ~DownloadsTest() override {
    // The order matters. The manager goes first because it works on appSide, and the subscriptions
    // end before the object they listen to. A connection still held is closed, for a test that
    // ended before closing it. The handler goes last, while the base class still has the web view
    // manager it was built on.
    downloads.reset();
    navigation.cancel();
    errors.cancel();
    appSide.reset();
    if (stolen) g_io_stream_close(stolen.get(), nullptr, nullptr);
    handler.reset();
  }

  std::string directory() const { return home.home() + "/Downloads"; }
  std::string path(const std::string& name) const { return directory() + "/" + name; }

  // A directory that does not exist yet gives an empty list instead of an exception, because the
  // error code is passed in. Sorted, since the order of directory entries is not fixed and the
  // tests compare whole lists.
  std::vector<std::string> filesInDirectory() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory(), error))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  void openTile(const std::string& tileId, const std::string& url) {
    // The app's tile manager and the host both have to know the tile. The wait is for the event on
    // the app's side, and it searches the whole log, so a tile id that has already finished a page
    // would end it at once.
    tiles.openTile(makeTile(tileId, url, 1));
    embed(tileId, url);
    ASSERT_TRUE(iterateUntil([&] { return hasState(tileId + " finish"); })) << url;
  }
  bool hasState(const std::string& state) const {
    return std::find(states.begin(), states.end(), state) != states.end();
  }
  // Turns the loop until a record has the state, and gives null when the time runs out. With
  // several matches the last one counts. The pointer leads into the manager's own list and is no
  // copy.
  const DownloadRecord* waitForRecord(DownloadState state) {
    const DownloadRecord* found = nullptr;
    iterateUntil([&] {
      for (const DownloadRecord& record : downloads->records()) {
        if (record.state == state) found = &record;
      }
      return found != nullptr;
    });
    return found;
  }

  // Sends the headers and the start of the body, then the connection is closed when the test
  // says so: the server went away in the middle of the download.
  void stopMidway(SoupServerMessage* message) {
    // Taking the connection over ends the server's part in the exchange, so the response head has
    // to be written by hand. It promises 300000 bytes and 60000 follow. Because of that promise
    // the client can tell the later close from a regular end. The stream is owned here and stays
    // open until it is closed.
    stolen.reset(soup_server_message_steal_connection(message));
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
        "Content-Disposition: attachment; filename=\"big.dat\"\r\n"
        "Content-Length: " +
        std::to_string(kBigSize) + "\r\n\r\n";
    const std::string start = head + bigBody().substr(0, kSentBeforeTheServerStops);
    g_output_stream_write_all(g_io_stream_get_output_stream(stolen.get()), start.data(),
                              start.size(), nullptr, nullptr, nullptr);
  }

  std::unique_ptr<DownloadHandler> handler;
  std::unique_ptr<WebViewHost> appSide;
  Subscription navigation, errors;
  std::vector<std::string> states;
  TileManager tiles{9};
  // This queue, the tiles and the save tracker are declared before `downloads`, which is given all
  // three, and so they outlive it.
  FileQueue files{threadPoolRunner()};
  SaveTracker saves{loop};
  std::unique_ptr<DownloadManager> downloads;
  bool serverStopsMidway = false;
  GObjectPtr<GIOStream> stolen;
};

TEST_F(DownloadsTest, AFileLandsUnderASafeUniqueNameAndTheTileKeepsItsPage) {
  // The name is taken before the download starts, so the new file has to become "report (1).txt"
  // and leave this one alone.
  writeTextFile(path("report.txt"), "the user's own report");
  openTile("t1", server.url("/page"));
  // Opening the page has logged a commit of its own. Only states after this point belong to the
  // download.
  const std::size_t before = states.size();
  ASSERT_TRUE(std::holds_alternative<MethodSuccess>(
      call("navigate", Value::map({{"tileId", "t1"}, {"url", server.url("/files/report.txt")}}))));

  const DownloadRecord* record = waitForRecord(DownloadState::finished);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->fileName, "report (1).txt");  // the leading dots and "../" gone
  EXPECT_EQ(readTextFile(path("report (1).txt")), "hello report\n");
  EXPECT_EQ(readTextFile(path("report.txt")), "the user's own report");
  EXPECT_EQ(filesInDirectory(), (std::vector<std::string>{"report (1).txt", "report.txt"}));

  // The navigation ended as a download, never as an error, and the page is still there.
  ASSERT_TRUE(iterateUntil([&] { return hasState("t1 download"); }));
  const std::vector<std::string> after(states.begin() + static_cast<std::ptrdiff_t>(before),
                                       states.end());
  EXPECT_EQ(std::count(after.begin(), after.end(), "t1 error"), 0);
  EXPECT_EQ(std::count(after.begin(), after.end(), "t1 commit"), 0);
  EXPECT_EQ(manager->currentUrl(manager->webView("t1")), server.url("/page"));
  EXPECT_EQ(evaluate("t1", "document.title"), "Page");
}

TEST_F(DownloadsTest, AServerThatStopsMidwayLeavesNoPartialFileAndRetryCompletes) {
  openTile("t1", server.url("/page"));
  serverStopsMidway = true;
  call("navigate", Value::map({{"tileId", "t1"}, {"url", server.url("/files/big.dat")}}));
  // Waits for the first bytes, so that the connection breaks during the transfer and not before
  // it.
  ASSERT_TRUE(iterateUntil(
      [&] { return !downloads->records().empty() && downloads->records()[0].receivedBytes > 0; }));
  // Only partial files (the engine keeps its own beside ours), nothing under the final name.
  for (const std::string& name : filesInDirectory())
    EXPECT_TRUE(name.starts_with("big.dat.part")) << name;
  g_io_stream_close(stolen.get(), nullptr, nullptr);
  stolen.reset();

  const DownloadRecord* failed = waitForRecord(DownloadState::failed);
  ASSERT_NE(failed, nullptr);
  EXPECT_FALSE(failed->message.empty());
  ASSERT_TRUE(iterateUntil([&] { return filesInDirectory().empty(); }))
      << "left behind: " << filesInDirectory().front();

  // Has to be changed before the retry, which sends a new request. The retry takes up the failed
  // record again, so the list still holds one entry afterwards, and the name stays free of a
  // "(1)".
  serverStopsMidway = false;
  downloads->retry(failed->id);
  const DownloadRecord* finished = waitForRecord(DownloadState::finished);
  ASSERT_NE(finished, nullptr);
  EXPECT_EQ(downloads->records().size(), 1u);
  EXPECT_EQ(finished->fileName, "big.dat");
  EXPECT_EQ(readTextFile(path("big.dat")), bigBody());
  EXPECT_EQ(filesInDirectory(), std::vector<std::string>{"big.dat"});
}

TEST_F(DownloadsTest, APageThatDownloadsWithoutAGestureAsksInItsTileFirst) {
  openTile("t1", server.url("/auto"));
  ASSERT_TRUE(iterateUntil([&] { return downloads->questionFor("t1") != nullptr; }));
  EXPECT_EQ(downloads->questionFor("t1")->reason, DownloadQuestion::withoutUserAction);
  EXPECT_TRUE(filesInDirectory().empty()) << "nothing is written before the answer";
  EXPECT_FALSE(hasState("t1 error"));

  downloads->answer("t1", true);
  const DownloadRecord* record = waitForRecord(DownloadState::finished);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(readTextFile(path("auto.pdf")), "%PDF-1.4 auto");
  EXPECT_EQ(evaluate("t1", "document.title"), "Auto");
}

TEST_F(DownloadsTest, ARefusedQuestionSavesNothing) {
  openTile("t1", server.url("/auto"));
  ASSERT_TRUE(iterateUntil([&] { return downloads->questionFor("t1") != nullptr; }));
  downloads->answer("t1", false);
  // A later download of the user's own still works, so the refused one has been let go.
  call("navigate", Value::map({{"tileId", "t1"}, {"url", server.url("/files/report.txt")}}));
  // The name without a number and the missing auto.pdf together show that the refused download
  // left nothing behind.
  ASSERT_NE(waitForRecord(DownloadState::finished), nullptr);
  EXPECT_EQ(filesInDirectory(), std::vector<std::string>{"report.txt"});
}

// "Save Image As…" from the page's menu, on the engine's own menu signal: the user's choice, so
// the save dialog asks where with the name filled in, and no page question comes up.
TEST_F(DownloadsTest, SaveImageAsFromThePagesMenuAsksWhereWithTheNameAndNeverAsksAsThePage) {
  struct Request {
    std::string name, directory;
    // Kept so that the test can answer the dialog later: with a path for Save, with nullopt for
    // Cancel.
    std::function<void(std::optional<std::string>)> chosen;
  };
  std::vector<Request> requests;
  DownloadDesktop desktop;
  desktop.chooseSaveFile = [&](const std::string& name, const std::string& directory,
                               std::function<void(std::optional<std::string>)> chosen) {
    requests.push_back({name, directory, std::move(chosen)});
  };
  // Replaces the fixture's manager by one with a save dialog, and it has to load its records again
  // before use.
  downloads = std::make_unique<DownloadManager>(loop, *appSide, tiles, files, saves, desktop,
                                                [this] { return directory(); });
  Task<void> loading = downloads->load();
  ASSERT_TRUE(iterateUntil([&] { return loading.isReady(); }));
  server.handle("/images/bars.png", [](SoupServerMessage* m) {
    // The body is no real picture. The image is never shown, and the test only compares the saved
    // bytes.
    TestHttpServer::respond(m, 200, "\x89PNG bars", "image/png");
  });
  openTile("t1", server.url("/page"));
  WebKitWebView* view = manager->webView("t1");
  const std::string image = server.url("/images/bars.png");

  const auto chooseFromMenu = [&] {
    // Stands in for a right click on an image: the result names the image address, which the page
    // itself does not contain.
    GObjectPtr<WebKitHitTestResult> hit(WEBKIT_HIT_TEST_RESULT(
        g_object_new(WEBKIT_TYPE_HIT_TEST_RESULT, "context",
                     WEBKIT_HIT_TEST_RESULT_CONTEXT_DOCUMENT | WEBKIT_HIT_TEST_RESULT_CONTEXT_IMAGE,
                     "image-uri", image.c_str(), nullptr)));
    GList* items = g_list_append(nullptr, webkit_context_menu_item_new_from_stock_action(
                                              WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK));
    GObjectPtr<WebKitContextMenu> menu(webkit_context_menu_new_with_items(items));
    // Frees the list cells only; the menu holds the items by now.
    g_list_free(items);
    gboolean handled = FALSE;
    // The emission is synchronous, so the host's handler has already changed the menu when the
    // entries are read below.
    g_signal_emit_by_name(view, "context-menu", menu.get(), hit.get(), &handled);
    GAction* saveAs = nullptr;
    for (GList* item = webkit_context_menu_get_items(menu.get()); item; item = item->next) {
      auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
      EXPECT_NE(webkit_context_menu_item_get_stock_action(entry),
                WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK)
          << "the engine's own entry would download as the page";
      // Entries made by the application report the custom action, which is how the host's
      // replacement is found.
      if (webkit_context_menu_item_get_stock_action(entry) == WEBKIT_CONTEXT_MENU_ACTION_CUSTOM)
        saveAs = webkit_context_menu_item_get_gaction(entry);
    }
    ASSERT_NE(saveAs, nullptr);
    g_action_activate(saveAs, nullptr);
  };

  chooseFromMenu();
  ASSERT_TRUE(iterateUntil([&] { return requests.size() == 1; }));
  EXPECT_EQ(requests[0].name, "bars.png");
  EXPECT_EQ(requests[0].directory, directory());
  EXPECT_EQ(downloads->questionFor("t1"), nullptr) << "no page question";
  // Another directory and another name than suggested, to show that the choice in the dialog
  // decides both.
  const std::string pictures = home.home() + "/Pictures";
  std::filesystem::create_directories(pictures);
  requests[0].chosen(pictures + "/chart.png");
  const DownloadRecord* record = waitForRecord(DownloadState::finished);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->path(), pictures + "/chart.png");
  EXPECT_EQ(readTextFile(pictures + "/chart.png"), "\x89PNG bars");

  // Cancelled in the dialog: nothing is saved, and the engine lets the download go.
  chooseFromMenu();
  ASSERT_TRUE(iterateUntil([&] { return requests.size() == 2; }));
  requests[1].chosen(std::nullopt);
  call("navigate", Value::map({{"tileId", "t1"}, {"url", server.url("/files/report.txt")}}));
  // The image's record is finished already, so waitForRecord would return at once. Two finished
  // records mean that the report has arrived as well.
  ASSERT_TRUE(iterateUntil([&] {
    return std::count_if(
               downloads->records().begin(), downloads->records().end(),
               [](const DownloadRecord& r) { return r.state == DownloadState::finished; }) == 2;
  }));
  // The image and the report: the cancelled save leaves no record. The image went to Pictures, so
  // the download directory holds the report alone.
  EXPECT_EQ(downloads->records().size(), 2u);
  EXPECT_EQ(filesInDirectory(), std::vector<std::string>{"report.txt"});
}

TEST_F(DownloadsTest, AQuestionIsWithdrawnWhenItsTileGoesToAnotherSite) {
  TestHttpServer otherSite;
  otherSite.handle("/elsewhere", [](SoupServerMessage* m) {
    TestHttpServer::respond(m, 200, "<p>elsewhere</p>");
  });
  openTile("t1", server.url("/auto"));
  ASSERT_TRUE(iterateUntil([&] { return downloads->questionFor("t1") != nullptr; }));

  // Another page of the same site still belongs to the question. Its commit is awaited too: the
  // page's title can be read before that event reaches the app, and the wait below must not take
  // it for the other site's.
  const auto commits = [&] { return std::count(states.begin(), states.end(), "t1 commit"); };
  const auto commitsBefore = commits();
  // The trailing 'ok' gives the script a text result in place of the assigned address.
  evaluate("t1", "location.href = '/page'; 'ok'");
  ASSERT_TRUE(iterateUntil(
      [&] { return commits() > commitsBefore && evaluate("t1", "document.title") == "Page"; }));
  EXPECT_NE(downloads->questionFor("t1"), nullptr);

  // The log already holds commits of this tile, so the search for the other site's commit starts
  // here.
  const std::size_t mark = states.size();
  evaluate("t1", "location.href = '" + otherSite.url("/elsewhere") + "'; 'ok'");
  ASSERT_TRUE(iterateUntil([&] {
    return std::find(states.begin() + static_cast<std::ptrdiff_t>(mark), states.end(),
                     "t1 commit") != states.end();
  }));
  EXPECT_EQ(downloads->questionFor("t1"), nullptr) << "answered as Don't Save";
  // The refused download was let go: the user's own next one is saved, and only it.
  call("navigate", Value::map({{"tileId", "t1"}, {"url", server.url("/files/report.txt")}}));
  ASSERT_NE(waitForRecord(DownloadState::finished), nullptr);
  EXPECT_EQ(filesInDirectory(), std::vector<std::string>{"report.txt"});
}

}  // namespace
}  // namespace quill
