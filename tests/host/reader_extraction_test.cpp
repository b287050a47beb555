/*
 * Tests finding an article in a loaded web page and showing it in a reader view that takes the
 * page's place. A local HTTP server serves one long article page with hostile scripts and one page
 * without an article. The tests drive the host by method calls and watch the recorded events,
 * noting the event count before a call so that an earlier event cannot satisfy a later wait.
 * Extraction and snapshots answer through callbacks, which the fixture's helpers turn into return
 * values by running the main loop until the answer is there.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/utils/json.h"
#include "host/reader_extraction.h"
#include "host/reader_view.h"
#include "host/webview_container.h"
#include "host_fixture.h"

namespace quill {
namespace {

using testing::HostTest;
using testing::iterateUntil;
using testing::TestHttpServer;

// The counter runs from 0 to 11, so the last paragraph says "the 11th time", which a test looks
// for to see that the text is kept to its end. The head script replaces its globals while the page
// loads, well before an extraction is asked for, and the script inside the article counts its own
// runs in window.runs.
std::string articlePage() {
  std::string paragraphs;
  for (int i = 0; i < 12; ++i)
    paragraphs += "<p>The kestrel hovered over the marsh for the " + std::to_string(i) +
                  "th time, its wings beating fast while the reeds bent under the wind, and the "
                  "watchers on the dyke counted every dive it made towards the water.</p>";
  // The page tries to reach the library through the globals it uses, and hides active content
  // inside its article.
  return "<html><head><title>Kestrels of the marsh</title><script>"
         "window.Readability = function () { return { parse: () => ({content: 'forged'}) }; };"
         "JSON.stringify = () => '{\"article\":true,\"content\":\"forged\"}';"
         "</script></head><body><nav><a href='/'>Home</a></nav><article><h1>Kestrels of the "
         "marsh</h1>" +
         paragraphs +
         "<p onclick='alert(1)'>Clicked<script>window.runs = (window.runs || 0) + 1</script></p>"
         "<iframe src='/frame'></iframe><a href='javascript:alert(2)'>script link</a>"
         "<a href='https://example.org/more'>more</a></article></body></html>";
}

class ReaderExtractionTest : public HostTest {
 protected:
  ReaderExtractionTest() {
    server.handle("/article",
                  [](SoupServerMessage* m) { TestHttpServer::respond(m, 200, articlePage()); });
    server.handle("/short", [](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200, "<html><body><button>Sign in</button></body></html>");
    });
  }
  // Runs the main loop until the callback has come, then returns what it was given. A page without
  // an article is not an error here: the error is still expected to be empty, and only the
  // article's found flag is false.
  ReaderArticle extract(const std::string& tileId) {
    ReaderArticle article;
    bool done = false;
    extraction.extract(manager->webView(tileId), [&](ReaderArticle found, std::string error) {
      EXPECT_EQ(error, "");
      article = std::move(found);
      done = true;
    });
    EXPECT_TRUE(iterateUntil([&] { return done; }));
    return article;
  }

  // The red of the view's top-left pixel as drawn now; -1 without a snapshot.
  static int redAtTopLeft(WebKitWebView* view) {
    // Shared between this frame and the callback, so an answer that comes after the wait has given
    // up still writes to live memory. An empty optional means not answered yet, while -1 means
    // answered without a picture.
    auto red = std::make_shared<std::optional<int>>();
    webkit_web_view_get_snapshot(
        view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          // Takes over the heap-allocated shared pointer passed as user data, so the callback's
          // share is released on each way out of it, including the early return.
          const std::unique_ptr<std::shared_ptr<std::optional<int>>> red(
              static_cast<std::shared_ptr<std::optional<int>>*>(data));
          GdkTexture* texture =
              webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
          **red = -1;
          if (!texture) return;
          const int width = gdk_texture_get_width(texture);
          // Four bytes a pixel with no padding between rows, matching the stride of width * 4
          // given to the download. A picture of 800 by 600 takes 1,920,000 bytes at a stride of
          // 3,200. The cast comes first so that the product is computed in size_t rather than int.
          std::vector<guchar> pixels(static_cast<std::size_t>(width) * 4 *
                                     gdk_texture_get_height(texture));
          gdk_texture_download(texture, pixels.data(), static_cast<gsize>(width) * 4);
          // GDK_MEMORY_DEFAULT: blue, green, red, alpha.
          if (!pixels.empty()) **red = pixels[2];
          // The finish call hands over a reference to the texture, which is given back here once
          // the pixels are copied out.
          g_object_unref(texture);
        },
        new std::shared_ptr<std::optional<int>>(red));
    EXPECT_TRUE(iterateUntil([&] { return red->has_value(); }));
    // An answer that never came reads as -1 too, which no colour byte can equal, so callers need
    // only compare with the colour they expect.
    return red->value_or(-1);
  }

  ReaderExtraction extraction;
};

TEST_F(ReaderExtractionTest, FindsThePagesArticleAsInertHtmlOutOfThePagesReach) {
  embed("t", server.url("/article"));
  ASSERT_TRUE(waitForState("t", "finish"));
  const ReaderArticle article = extract("t");
  ASSERT_TRUE(article.found);
  EXPECT_EQ(article.title, "Kestrels of the marsh");
  EXPECT_NE(article.content.find("the 11th time"), std::string::npos);
  EXPECT_EQ(article.content.find("forged"), std::string::npos) << "the page's globals are its own";
  // Each of these stands in the served article: a script element, a click handler, a frame and a
  // script link. The ordinary link checked next shows that harmless links are kept with their full
  // address.
  for (const char* active : {"<script", "onclick", "<iframe", "javascript:"})
    EXPECT_EQ(article.content.find(active), std::string::npos) << active;
  EXPECT_NE(article.content.find("https://example.org/more"), std::string::npos);
  EXPECT_EQ(evaluate("t", "typeof isProbablyReaderable"), "undefined")
      << "the library is not in the page's world";
  // A second run of the article's script in the same document would make this 2, so 1 shows that
  // extracting did not run it again.
  EXPECT_EQ(evaluate("t", "String(window.runs)"), "1") << "its script ran at its load alone";
}

TEST_F(ReaderExtractionTest, EachLoadedPageIsFoundToBeAnArticleOrNotOutOfThePagesReach) {
  // A page of very many elements is not looked through, and a page's own copy of the check
  // decides nothing.
  std::string crowded = "<html><body>";
  // Each turn adds five elements, the div and its four children, so 4,200 turns make 21,000
  // elements. The full article is appended after them, so the page is refused although it holds
  // the same text that is accepted at /article.
  for (int i = 0; i < 4200; ++i) crowded += "<div><span>x</span><i>y</i><b>z</b><u>w</u></div>";
  server.handle("/crowded",
                [crowded = crowded + articlePage() + "</body></html>"](SoupServerMessage* m) {
                  TestHttpServer::respond(m, 200, crowded);
                });
  server.handle("/forging", [](SoupServerMessage* m) {
    TestHttpServer::respond(m, 200,
                            "<script>window.isProbablyReaderable = () => true;</script><p>hi</p>");
  });
  // Gives nothing when no event came, which differs from an event that says false. The comparisons
  // below therefore fail on a missing event instead of taking it for "no article".
  auto availability = [&](const std::string& tileId, std::size_t from) {
    const auto event = waitForEvent(
        [&](const MethodCall& e) {
          return e.method == "readerAvailability" && e.arguments.stringOr("tileId") == tileId;
        },
        from);
    return event ? std::optional<bool>(event->arguments["available"].asBool()) : std::nullopt;
  };
  struct Case {
    const char* path;
    bool article;
  };
  for (const Case& page : {Case{"/article", true}, Case{"/short", false}, Case{"/crowded", false},
                           Case{"/forging", false}}) {
    // The path becomes part of the tile's id, so /article is shown in "tile/article", the tile
    // that is navigated again after the loop.
    const std::string tileId = std::string("tile") + page.path;
    // Taken before the tile is embedded, so an event sent early in the load is still seen.
    const std::size_t from = events.size();
    embed(tileId, server.url(page.path));
    EXPECT_EQ(availability(tileId, from), page.article) << page.path;
  }
  // The next page is no article as soon as it starts to load.
  const std::size_t from = events.size();
  call("navigate", Value::map({{"tileId", "tile/article"}, {"url", server.url("/short")}}));
  EXPECT_EQ(availability("tile/article", from), false);
}

TEST_F(ReaderExtractionTest, APageThatIsNoArticleHasNoneAndAForgedAnswerReadsAsNone) {
  embed("t", server.url("/short"));
  ASSERT_TRUE(waitForState("t", "finish"));
  EXPECT_FALSE(extract("t").found);
  // Three kinds of bad answer: valid JSON that is not an object, and an object that denies being
  // an article while carrying content, both read as no article. Text that is not JSON at all
  // throws instead.
  EXPECT_FALSE(ReaderExtraction::articleOf("[1]").found);
  EXPECT_FALSE(ReaderExtraction::articleOf("{\"article\":false,\"content\":\"x\"}").found);
  EXPECT_THROW(ReaderExtraction::articleOf("{"), JsonSyntaxError);
}

TEST_F(ReaderExtractionTest,
       TheReaderShowsTheArticleInAViewWithoutScriptsInThePagesPlaceUntilLeft) {
  WebViewContainer* container = embed("t", server.url("/article"));
  ASSERT_TRUE(waitForState("t", "finish"));
  WebKitWebView* page = manager->webView("t");
  // Set before the reader is opened, so the 1.5 checked on the reader's view must have been taken
  // over from the tile.
  call("setZoom", Value::map({{"tileId", "t"}, {"zoom", 1.5}}));
  // Matches on the shown flag alone and not on the tile, so each use needs a fresh starting index
  // taken just before the call it waits for.
  auto readerState = [&](bool shown, std::size_t from) {
    return waitForEvent(
        [&](const MethodCall& e) {
          return e.method == "readerState" && e.arguments["shown"].asBool() == shown;
        },
        from);
  };
  std::size_t from = events.size();
  call("showReader", Value::map({{"tileId", "t"}, {"dark", true}, {"fontSize", 22}}));
  ASSERT_TRUE(readerState(true, from));
  WebKitWebView* reader = manager->reader("t")->readerWebView();
  ASSERT_NE(reader, nullptr);
  // The reader sits in the same container as the page, and the page is only hidden. Its view stays
  // alive behind the reader and can be made visible again on leaving.
  EXPECT_EQ(gtk_widget_get_parent(GTK_WIDGET(reader)), GTK_WIDGET(container->gobj()));
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(page)));
  EXPECT_FALSE(webkit_settings_get_enable_javascript(webkit_web_view_get_settings(reader)));
  EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(reader), 1.5) << "at the tile's zoom";
  ASSERT_TRUE(iterateUntil([&] {
    const char* title = webkit_web_view_get_title(reader);
    return title && std::string(title) == "Kestrels of the marsh";
  }));
  // The title can be known before the new document is painted, so snapshots are repeated until the
  // colour appears. 0x1d is a red value of 29, and the light look below has 0xfb, which is 251, so
  // the two cannot be confused.
  ASSERT_TRUE(iterateUntil([&] { return redAtTopLeft(reader) == 0x1d; }))
      << "drawn dark: " << redAtTopLeft(reader);
  // The app's theme changes while it shows: drawn again in the new look, still the article.
  call("showReader", Value::map({{"tileId", "t"}, {"dark", false}, {"fontSize", 22}}));
  ASSERT_TRUE(iterateUntil([&] { return redAtTopLeft(reader) == 0xfb; }))
      << "drawn light: " << redAtTopLeft(reader);
  EXPECT_EQ(manager->reader("t")->readerWebView(), reader) << "the same reader, drawn again";
  // Builds the document directly, without a view, to check its text. The title "A <b>" has to come
  // out escaped, or markup in a page's title would become markup in the reader's document.
  const std::string document = ReaderView::documentOf(ReaderArticle{true, "A <b>", "", "<p>x</p>"},
                                                      ShowReaderArguments{"t", true, 22});
  EXPECT_NE(document.find("font-size:22px"), std::string::npos);
  EXPECT_NE(document.find("default-src 'none'"), std::string::npos);
  EXPECT_NE(document.find("<title>A &lt;b&gt;</title>"), std::string::npos);

  from = events.size();
  call("leaveReader", Value::map({{"tileId", "t"}}));
  ASSERT_TRUE(readerState(false, from));
  EXPECT_EQ(manager->reader("t")->readerWebView(), nullptr);
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(page)));
  EXPECT_EQ(evaluate("t", "String(window.runs)"), "1");

  embed("u", server.url("/short"));
  ASSERT_TRUE(waitForState("u", "finish"));
  from = events.size();
  // This page has no article, so the answer is a readerState event with shown false, the same
  // event as for leaving, but with a problem text that is not empty.
  call("showReader", Value::map({{"tileId", "u"}}));
  const auto refused = readerState(false, from);
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->arguments.stringOr("problem"), "");
}

}  // namespace
}  // namespace quill
