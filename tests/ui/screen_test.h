#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>

#include "app_harness.h"
#include "temp_home.h"
#include "ui/app/main_screen.h"
#include "views/platform_view_registry.h"

namespace quill::testing {

// The real screens over the coordinator on virtual time, in a window of their own. The host's
// web views are stood in for by whatever the test registers in `views` for
// "browser/webview_view" before it opens a tile.
class ScreenTest : public TempHomeTest {
 protected:
  explicit ScreenTest(AppConfig config, int width = 1200, int height = 800,
                      AppInfoConfig appInfo = {});
  ~ScreenTest() override;

  // Iterates the GTK loop and runs the app's work on virtual time until the condition holds.
  bool until(const std::function<bool()>& condition);

  std::unique_ptr<AppHarness> harness;
  PlatformViewRegistry views;
  Gtk::Window window;
  std::unique_ptr<MainScreen> screen;
};

}  // namespace quill::testing
