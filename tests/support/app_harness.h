#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app/browser_app_state.h"
#include "fake_host.h"
#include "recording_probes.h"
#include "virtual_event_loop.h"

namespace quill::testing {

// Answers the update check from a script instead of the network.
class ScriptedVersionSource final : public LatestVersionSource {
 public:
  Task<std::optional<std::string>> fetchLatestVersion(std::string url) override {
    requests.push_back(url);
    std::optional<std::string> reply = nextReply;
    co_return reply;
  }
  std::optional<std::string> nextReply;
  std::vector<std::string> requests;
};

// The desktop's notification service, recording what reaches it.
class RecordingNotifier final : public DesktopNotifier {
 public:
  void show(const DesktopNotification& notification) override { shown.push_back(notification); }
  void withdraw(const std::string& id) override { withdrawn.push_back(id); }
  std::vector<DesktopNotification> shown;
  std::vector<std::string> withdrawn;
};

// Runs file work at once and reports back on a later loop turn, counting the writes.
BackgroundRunner inlineRunner(VirtualEventLoop& loop, int* runs = nullptr);

// Writes as the program does, or fails with the errno `*failWith` while it is set.
FileWriter failingWriter(const int* failWith);

// The whole app side without a display: the coordinator over the real channel against the
// stand-in host, on virtual time. The test's own TempHome decides where the files go.
class AppHarness {
 public:
  explicit AppHarness(AppConfig config = {}, AppInfoConfig appInfo = {});
  ~AppHarness();

  // Builds and starts the coordinator (initState) and settles the start-up work.
  BrowserAppState& start();
  // The same without letting the loop turn: the start-up reads are still in flight.
  BrowserAppState& startUnsettled();
  BrowserAppState& app() { return *app_; }

  // Runs a task to its end on virtual time; rethrows its failure.
  template <typename T>
  decltype(auto) run(Task<T> task) {
    loop.runUntil([&] { return task.isReady(); });
    loop.runPending();
    return task.get();
  }
  // Turns the loop until nothing is due now.
  void settle() { loop.runPending(); }
  // Runs what the screens deferred until after the next frame.
  void drawFrame();
  std::vector<std::string> tileUrls() const;
  std::vector<std::string> tileIds() const;

  VirtualEventLoop loop;
  InProcessChannel channel{"browser/webview", loop};
  FakeHost host{channel.hostEnd(), loop};
  KeyboardHub keyboard;
  RecordingProbes probes;
  int fileOperations = 0;
  // Set: every write fails with this errno, as on a full or read-only disk.
  int failWritesWith = 0;
  // Set: file work waits in `heldFileWork` until releaseHeldFileWork(), as on a slow disk.
  bool holdFileWork = false;
  std::deque<std::function<void()>> heldFileWork;
  void releaseHeldFileWork();
  FileQueue files{holdingRunner(), failingWriter(&failWritesWith)};
  ScriptedVersionSource versions;
  RecordingNotifier notifier;
  // Replaces the recording notifier when set before start().
  DesktopNotifier* desktopNotifier = nullptr;
  std::vector<std::string> openedLinks;
  std::vector<std::string> shownInFolder;
  // Cleared before start(): the desktop cannot show a file in its folder.
  bool desktopShowsFolders = true;
  bool linkOpenerWorks = true;
  std::deque<std::function<void()>> frameCallbacks;
  int rebuilds = 0;
  int uiFocusCleared = 0;
  int helpOpened = 0;
  int settingsOpened = 0;
  int switcherOpened = 0;
  int historyOpened = 0;
  // The tiles whose page the app moved the keyboard focus into, in order.
  std::vector<std::string> pageFocus;
  // What the screen does when the app asks for the help dialog, for tests with a real screen.
  std::function<void()> onOpenHelp;
  // What the screen does when the app moves the focus into a page.
  std::function<void(const std::string& tileId)> onFocusPage;

 private:
  BackgroundRunner holdingRunner();

  AppConfig config_;
  AppInfoConfig appInfo_;
  std::unique_ptr<BrowserAppState> app_;
};

}  // namespace quill::testing
