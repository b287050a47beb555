/*
 * Builds the harness, the screen over it and the window around both, and takes the screen out of
 * the window before destroying it, because the fixture owns the screen and not the window.
 */
#include "screen_test.h"

#include "main_loop_wait.h"

namespace quill::testing {

ScreenTest::ScreenTest(AppConfig config, int width, int height, AppInfoConfig appInfo)
    : harness(std::make_unique<AppHarness>(std::move(config), std::move(appInfo))) {
  harness->start();
  screen = std::make_unique<MainScreen>(harness->app(), views);
  window.set_default_size(width, height);
  window.set_child(*screen);
  window.present();
}

ScreenTest::~ScreenTest() {
  window.unset_child();
  screen.reset();
  window.destroy();
}

bool ScreenTest::until(const std::function<bool()>& condition) {
  return iterateUntil([&] {
    // Pending app work runs before each check, so the condition sees its results.
    harness->settle();
    return condition();
  });
}

}  // namespace quill::testing
