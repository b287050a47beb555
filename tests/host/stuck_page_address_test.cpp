// A typed address in a tile whose page never lets go, with the real app on real WebKit.
#include <gtest/gtest.h>

#include "app_on_host_fixture.h"

namespace quill {
namespace {

using testing::iterateUntil;
using testing::TestHttpServer;

class StuckPageAddressTest : public testing::AppOnHostTest {
 protected:
  StuckPageAddressTest() {
    // One alert after another, for good.
    server.handle("/loop", [](SoupServerMessage* m) {
      TestHttpServer::respond(
          m, 200,
          "<title>loop</title><script>onload = () => setTimeout(function again() "
          "{ alert('again'); again(); }, 0);</script><p>loop</p>");
    });
    server.handle("/elsewhere", [](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200, "<title>elsewhere</title><p>elsewhere</p>");
    });
  }
};

TEST_F(StuckPageAddressTest, TheFieldShowsTheDisplayedPageWhileATypedAddressLoads) {
  startApp();
  Task<void> opening = app->browserController().openTile(server.url("/loop"));
  const std::string tileId = openedTile();
  ASSERT_TRUE(finishedAt("/loop"));
  const std::string stuck = server.url("/loop");
  const std::string typed = server.url("/elsewhere");

  app->navigation().submitUrl(*app->tileManager().findTile(tileId), typed);
  // The engine names the typed address at once, while the old page is still all there is.
  WebKitWebView* view = manager->webView(tileId);
  ASSERT_TRUE(iterateUntil([&] {
    const char* uri = webkit_web_view_get_uri(view);
    return uri && typed == uri;
  }));
  iterateUntil([] { return !g_main_context_pending(nullptr); });
  EXPECT_EQ(app->pageStates().addressField(tileId)->text(), stuck);
  EXPECT_EQ(app->pageStates().loadingUrl(tileId), typed);
}

}  // namespace
}  // namespace quill
