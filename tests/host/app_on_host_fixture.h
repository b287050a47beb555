#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app_harness.h"
#include "core/app/browser_app_state.h"
#include "host_fixture.h"

namespace quill::testing {

// The real app (coordinator, files on a worker thread) over the real host, so that a restart is
// a new app and a new host on the same HOME.
class AppOnHostTest : public HostTest {
 protected:
  AppOnHostTest();
  ~AppOnHostTest() override;

  void startApp();
  // Quits as the window's close does, then takes the views and the host away and starts again.
  void quitAndRestart();
  // Quits as the window's close does and waits until every file is written.
  void quitApp();
  void stopApp();
  // The only tile, once the app has it, shown in the window.
  std::string openedTile();
  // Whether the app heard `times` finished loads of the server's path.
  bool finishedAt(const std::string& path, std::size_t times = 1);

  RecordingProbes probes;
  KeyboardHub keyboard;
  FileQueue files{threadPoolRunner()};
  ScriptedVersionSource versions;
  std::unique_ptr<BrowserAppState> app;
  Subscription finishes;
  // The URL of each "finish" the app heard, in order.
  std::vector<std::string> finished;
  std::vector<std::string> hostLines;
};

}  // namespace quill::testing
