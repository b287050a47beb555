#include "app_on_host_fixture.h"

#include <algorithm>

namespace quill::testing {

AppOnHostTest::AppOnHostTest() {
  log.setEnabled(true);
  log.setSink([this](std::string_view line) { hostLines.emplace_back(line); });
}

AppOnHostTest::~AppOnHostTest() {
  stopApp();
  // The host outlives this fixture's lines.
  log.setSink(nullptr);
  log.setEnabled(g_getenv("QUILL_HOST_LOG") != nullptr);
}

void AppOnHostTest::startApp() {
  AppEnvironment environment{
      loop, channel.appEnd(), keyboard, probes, files, versions, [](const std::string&) {
        return false;
      }};
  app = std::make_unique<BrowserAppState>(environment, AppConfig{}, AppInfoConfig{});
  app->initState();
  finished.clear();
  finishes = app->webviewHost().navigationEvents().listen([this](const NavigationEvent& event) {
    if (event.state == NavigationState::finish) finished.push_back(event.url);
  });
}

void AppOnHostTest::quitApp() {
  Task<bool> exiting = app->session().onExitRequested();
  ASSERT_TRUE(iterateUntil([&] { return exiting.isReady() && files.idle(); }));
}

void AppOnHostTest::quitAndRestart() {
  quitApp();
  stopApp();
  while (Gtk::Widget* child = box.get_first_child()) box.remove(*child);
  rebuildHost();
  startApp();
}

void AppOnHostTest::stopApp() {
  if (!app) return;
  finishes = Subscription();
  app->dispose();
  app.reset();
}

std::string AppOnHostTest::openedTile() {
  EXPECT_TRUE(iterateUntil([&] {
    return app->tileManager().tiles().size() == 1 &&
           manager->webView(app->tileManager().tiles()[0]->tileId);
  }));
  const TilePtr tile = app->tileManager().tiles().at(0);
  embed(tile->tileId, tile->url);
  return tile->tileId;
}

bool AppOnHostTest::finishedAt(const std::string& path, std::size_t times) {
  return iterateUntil([&] {
    return static_cast<std::size_t>(
               std::count(finished.begin(), finished.end(), server.url(path))) >= times;
  });
}

}  // namespace quill::testing
