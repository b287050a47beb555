/*
 * Builds the app's coordinator on the fakes and counters the harness owns and lets tests steer its
 * file work. File work runs on the calling thread, or waits in a queue while it is held, and its
 * completion is posted to the virtual loop. The callbacks given to the app record what it asks of
 * the desktop and the screens. A start function has to run before the app or its tiles are read.
 */
#include "app_harness.h"

#include <system_error>

#include "base/utils/files.h"

namespace quill::testing {

BackgroundRunner inlineRunner(VirtualEventLoop& loop, int* runs) {
  return [&loop, runs](std::function<void()> work, std::function<void(std::exception_ptr)> done) {
    if (runs) ++*runs;
    // Stays null when the work succeeds; otherwise the exception travels to `done` instead of
    // escaping to the caller.
    std::exception_ptr failure;
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    // Posted rather than called, so the completion does not run inside the call that asked for the
    // work.
    loop.post([done = std::move(done), failure] { done(failure); });
  };
}

// Keeps the pointer and reads it at each write, so a test can turn failures on and off after the
// harness is built.
FileWriter failingWriter(const int* failWith) {
  return [failWith](const std::string& path, const std::string& contents) {
    if (*failWith != 0)
      throw std::system_error(*failWith, std::generic_category(), "cannot write " + path);
    writeFileAtomically(path, contents);
  };
}

AppHarness::AppHarness(AppConfig config, AppInfoConfig appInfo)
    : config_(std::move(config)), appInfo_(std::move(appInfo)) {}

// Called while the member `files` is being initialised, so `loop` and `fileOperations` must stay
// declared before it.
BackgroundRunner AppHarness::holdingRunner() {
  return [this, runAtOnce = inlineRunner(loop, &fileOperations)](
             std::function<void()> work, std::function<void(std::exception_ptr)> done) {
    // Held work is not yet counted in `fileOperations`; the count rises when it is released and
    // run.
    if (!holdFileWork) return runAtOnce(std::move(work), std::move(done));
    heldFileWork.push_back(
        [runAtOnce, work = std::move(work), done = std::move(done)] { runAtOnce(work, done); });
  };
}

void AppHarness::releaseHeldFileWork() {
  while (!heldFileWork.empty()) {
    // Taken off the queue before it runs, so work that queues more does not disturb the loop and
    // the additions run in the same release.
    std::function<void()> next = std::move(heldFileWork.front());
    heldFileWork.pop_front();
    next();
  }
}

AppHarness::~AppHarness() {
  // Calls still on their way are answered first: a call left unanswered keeps its task for good.
  loop.runPending();
  if (app_) app_->dispose();
}

BrowserAppState& AppHarness::startUnsettled() {
  // Left empty when the desktop cannot show folders. This is decided once here, whereas
  // `linkOpenerWorks` is read at each link.
  std::function<void(const std::string&)> showInFolder;
  if (desktopShowsFolders)
    showInFolder = [this](const std::string& path) { shownInFolder.push_back(path); };
  AppEnvironment environment{loop,
                             channel.appEnd(),
                             keyboard,
                             probes,
                             files,
                             versions,
                             [this](const std::string& url) {
                               openedLinks.push_back(url);
                               return linkOpenerWorks;
                             },
                             desktopNotifier ? desktopNotifier : &notifier,
                             showInFolder};
  ScreenHooks hooks{
      [this](std::function<void()> action) { frameCallbacks.push_back(std::move(action)); },
      [this] { ++uiFocusCleared; },
      [this] {
        ++helpOpened;
        if (onOpenHelp) onOpenHelp();
      },
      [this](const std::string& tileId) {
        pageFocus.push_back(tileId);
        if (onFocusPage) onFocusPage(tileId);
      },
      [this] { ++settingsOpened; },
      [this] { ++switcherOpened; },
      [this] { ++historyOpened; }};
  app_ = std::make_unique<BrowserAppState>(environment, config_, appInfo_, hooks);
  // Added before initState so that notifications during the start-up are counted as well.
  app_->addListener([this] { ++rebuilds; });
  app_->initState();
  return *app_;
}

BrowserAppState& AppHarness::start() {
  startUnsettled();
  settle();
  return *app_;
}

void AppHarness::drawFrame() {
  // The queue is emptied first, so a callback that asks for another frame waits for the next
  // drawFrame.
  auto callbacks = std::move(frameCallbacks);
  frameCallbacks.clear();
  for (auto& callback : callbacks) callback();
}

std::vector<std::string> AppHarness::tileUrls() const {
  std::vector<std::string> urls;
  for (const auto& tile : app_->tileManager().tiles()) urls.push_back(tile->url);
  return urls;
}

std::vector<std::string> AppHarness::tileIds() const {
  std::vector<std::string> ids;
  for (const auto& tile : app_->tileManager().tiles()) ids.push_back(tile->tileId);
  return ids;
}

}  // namespace quill::testing
