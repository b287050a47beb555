// Wiring only: the host window and its channel end, then the app on the other end.
#include <fcntl.h>
#include <glib-unix.h>
#include <gtkmm/application.h>
#include <sys/file.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>

#include "core/app/app_startup.h"
#include "core/app/browser_app_state.h"
#include "core/async/glib_event_loop.h"
#include "core/browser/network_probes.h"
#include "core/config/history_store.h"
#include "core/config/session_store.h"
#include "core/config/settings_loader.h"
#include "core/utils/debug_log.h"
#include "core/utils/files.h"
#include "host/authentication_handler.h"
#include "host/browser_webview_manager.h"
#include "host/gtk_login_prompter.h"
#include "host/host_window.h"
#include "ui/app/key_event_adapter.h"
#include "ui/app/main_screen.h"
#include "views/platform_view_registry.h"

namespace quill {
namespace {

// Keeps a second instance from writing the same files when no session bus makes the
// application unique.
bool lockSettingsDirectory() {
  const std::string directory = settingsDirectory();
  createPrivateDirectories(directory);
  const int fd = ::open((directory + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;  // held until the process ends
}

// Holding the lock, no other writer exists: temporary files beside ours are from a killed run.
void removeLeftoverTemporaryFilesOfKilledRuns() {
  for (const std::string& path :
       {resolveSettingsPath(), sessionPath(), historyPath(), WindowState::path()})
    removeLeftoverTemporaryFiles(path);
}

// Without a GPU render node, GL is emulated in software: WebKit's accelerated compositing and
// GTK's GL renderer then cost far more time and memory than drawing with the CPU directly.
bool hasGpu() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

bool isInWebContent(Gtk::Widget* widget) {
  for (GtkWidget* w = widget ? widget->gobj() : nullptr; w; w = gtk_widget_get_parent(w)) {
    if (WEBKIT_IS_WEB_VIEW(w)) return true;
  }
  return false;
}

class BrowserProgram {
 public:
  BrowserProgram(const Glib::RefPtr<Gtk::Application>& application, StartupConfiguration startup,
                 bool gpu)
      : application_(application),
        startup_(std::move(startup)),
        manager_(loop_, hostLog_, sessions_),
        prompter_(nullptr),
        authentication_(manager_, prompter_) {
    manager_.setAuthenticationHandler(&authentication_);
    if (!gpu) manager_.setHardwareAcceleration(WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    window_ = std::make_unique<HostWindow>(channel_.hostEnd(), manager_, views_, files_);
    prompter_.setParent(window_.get());
    application_->add_window(*window_);
    keys_ = std::make_unique<KeyEventAdapter>(*window_, keyboard_, &isInWebContent);

    AppEnvironment environment{loop_,
                               channel_.appEnd(),
                               keyboard_,
                               probes_,
                               files_,
                               versions_,
                               [](const std::string& url) {
                                 return static_cast<bool>(g_app_info_launch_default_for_uri(
                                     url.c_str(), nullptr, nullptr));
                               }};
    ScreenHooks hooks{[this](std::function<void()> action) {
                        if (screen_) screen_->hooks().afterNextFrame(std::move(action));
                      },
                      [this] {
                        if (screen_) screen_->hooks().clearUiFocus();
                      },
                      [this] {
                        if (screen_) screen_->openHelpDialog();
                      },
                      [this](const std::string& tileId) {
                        if (screen_) screen_->hooks().focusPage(tileId);
                      },
                      [this] {
                        if (screen_) screen_->openSettingsDialog();
                      }};
    state_ =
        std::make_unique<BrowserAppState>(environment, startup_.config, startup_.appInfo, hooks);
    state_->initState();
    screen_ = std::make_unique<MainScreen>(*state_, views_);
    window_->setContent(*screen_);
    window_->add_css_class("quill");
    window_->setExitRequest(
        [this](Task<void> windowStateSaved) { quit(std::move(windowStateSaved)); });
    window_->present();
  }

  HostWindow& window() { return *window_; }

 private:
  void quit(Task<void> windowStateSaved) {
    Task<bool> exiting = state_->onExitRequested();
    // Runs on by itself and always ends in quitting: it catches what it awaits.
    Task<void> quitting = waitThenQuit(std::move(exiting), std::move(windowStateSaved));
    (void)quitting;
  }

  Task<void> waitThenQuit(Task<bool> exiting, Task<void> windowStateSaved) {
    try {
      co_await exiting;
    } catch (const std::exception& error) {
      // What could not be saved is lost either way; the window must still close.
      debugLog(std::string("Exit: saving before quitting failed: ") + error.what());
    }
    try {
      co_await windowStateSaved;
    } catch (const std::exception& error) {
      debugLog(std::string("Exit: the window's size could not be saved: ") + error.what());
    }
    state_->dispose();
    application_->quit();
  }

  Glib::RefPtr<Gtk::Application> application_;
  StartupConfiguration startup_;
  GlibEventLoop loop_;
  InProcessChannel channel_{"browser/webview", loop_};
  HostLog hostLog_;
  ProfileSessions sessions_{hostLog_};
  BrowserWebViewManager manager_;
  GtkLoginPrompter prompter_;
  AuthenticationHandler authentication_;
  PlatformViewRegistry views_;
  std::unique_ptr<HostWindow> window_;
  KeyboardHub keyboard_;
  std::unique_ptr<KeyEventAdapter> keys_;
  SystemNetworkProbes probes_;
  FileQueue files_{threadPoolRunner()};
  HttpLatestVersionSource versions_;
  std::unique_ptr<BrowserAppState> state_;
  std::unique_ptr<MainScreen> screen_;
};

}  // namespace
}  // namespace quill

int main(int argc, char** argv) {
  using namespace quill;
  // Before GTK starts; a renderer the user chose stays.
  const bool gpu = hasGpu();
  if (!gpu) g_setenv("GSK_RENDERER", "cairo", FALSE);
  auto application = Gtk::Application::create("com.larkspire.quillbrowser");
  std::unique_ptr<BrowserProgram> program;
  int status = 0;
  application->signal_activate().connect([&] {
    if (program) {
      program->window().present();
      return;
    }
    try {
      if (!lockSettingsDirectory()) {
        std::fprintf(stderr, "Quill Browser is already running with the settings in %s.\n",
                     settingsDirectory().c_str());
        status = 1;
        return;
      }
      removeLeftoverTemporaryFilesOfKilledRuns();
      // Settings, then the application information, then the logging switch.
      Task<StartupConfiguration> startup = loadStartupConfiguration();
      program = std::make_unique<BrowserProgram>(application, startup.get(), gpu);
      for (int signal : {SIGTERM, SIGINT}) {
        g_unix_signal_add(
            signal,
            [](gpointer data) -> gboolean {
              static_cast<BrowserProgram*>(data)->window().requestExit();
              return G_SOURCE_CONTINUE;
            },
            program.get());
      }
    } catch (const std::exception& error) {
      std::fprintf(stderr, "Quill Browser could not start: %s\n", error.what());
      status = 1;
    }
  });
  (void)argc;
  const int result = application->run(1, argv);
  program.reset();
  return status != 0 ? status : result;
}
