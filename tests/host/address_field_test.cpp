#include <string>

#include "app_on_host_fixture.h"
#include "base/async/task.h"

namespace quill {
namespace {

// The app over the host: what the address field and the window title show of a page's address.
class AddressFieldTest : public testing::AppOnHostTest {
 protected:
  AddressFieldTest() {
    server.handle("/untitled", [](SoupServerMessage* m) {
      testing::TestHttpServer::respond(m, 200, "<p>no title here</p>");
    });
  }
};

TEST_F(AddressFieldTest, AnAddressWithUserInfoIsShownWithoutItInTheFieldAndTheWindowTitle) {
  const std::string real = server.url("/untitled");
  const std::string spoofed =
      "http://accounts.example:443@" + real.substr(std::string("http://").size());
  startApp();
  Task<void> opening = app->browserController().openTile(spoofed);
  const std::string tileId = openedTile();
  ASSERT_TRUE(testing::iterateUntil([&] {
    return !finished.empty() && finished.back() == spoofed;
  })) << (finished.empty() ? "nothing finished" : finished.back());
  EXPECT_EQ(app->pageStates().addressField(tileId)->text(), real);
  EXPECT_EQ(app->pageStates().windowTitle(), real + " — Quill Browser");
}

}  // namespace
}  // namespace quill
