// Wiring only: the host window and its channel end, then the app on the other end.
#include <glib-unix.h>
#include <gtkmm/application.h>
#include <gtkmm/init.h>
#include <webkit/webkit.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/app/app_startup.h"
#include "core/app/browser_app_state.h"
#include "core/app/command_line_request.h"
#include "core/app/exit_deadline.h"
#include "core/async/glib_event_loop.h"
#include "core/async/guarded_callback.h"
#include "core/async/run_without_waiting.h"
#include "core/browser/desktop_default_browser.h"
#include "core/browser/network_probes.h"
#include "core/config/app_info_config.h"
#include "core/config/history_store.h"
#include "core/config/session_store.h"
#include "core/config/settings_directory_lock.h"
#include "core/config/settings_loader.h"
#include "core/downloads/download_store.h"
#include "core/downloads/file_manager.h"
#include "core/permissions/gio_desktop_notifier.h"
#include "core/utils/debug_log.h"
#include "core/utils/files.h"
#include "host/authentication_handler.h"
#include "host/browser_webview_manager.h"
#include "host/display_loss_watch.h"
#include "host/download_handler.h"
#include "host/gtk_login_prompter.h"
#include "host/host_window.h"
#include "ui/app/key_event_adapter.h"
#include "ui/app/main_screen.h"
#include "ui/app/signal_handler_failure_log.h"
#include "ui/app/startup_error_window.h"
#include "views/platform_view_registry.h"

namespace quill {
namespace {

constexpr const char* kApplicationId = "com.larkspire.quillbrowser";

// Holding the lock, no other writer exists: temporary files beside ours are from a killed run.
void removeLeftoverTemporaryFilesOfKilledRuns() {
  for (const std::string& path :
       {resolveSettingsPath(), sessionPath(), historyPath(), downloadsPath(), WindowState::path()})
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

// Started under nohup, a hang-up is meant to leave the program running.
bool ignoredSinceLaunch(int signal) {
  struct sigaction action {};
  return ::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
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
    // The installed icons carry the application id.
    Gtk::Window::set_default_icon_name(kApplicationId);
    sessions_.setSessionCreated(
        [this](WebKitNetworkSession* session) { downloads_.watch(session); });
    if (!gpu) manager_.setHardwareAcceleration(WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    manager_.setWebProcessMemoryLimit(static_cast<unsigned int>(
        startup_.config.webProcesses.memoryLimitFor(physicalMemoryMiB())));
    window_ = std::make_unique<HostWindow>(channel_.hostEnd(), manager_, views_, files_);
    window_->dispatcher().setDownloadHandler(&downloads_);
    prompter_.setParent(window_.get());
    application_->add_window(*window_);
    keys_ = std::make_unique<KeyEventAdapter>(*window_, keyboard_, &isInWebContent);

    auto openUrl = [](const std::string& url) {
      return static_cast<bool>(g_app_info_launch_default_for_uri(url.c_str(), nullptr, nullptr));
    };
    AppEnvironment environment{
        loop_,
        channel_.appEnd(),
        keyboard_,
        probes_,
        files_,
        versions_,
        openUrl,
        &notifier_,
        [openUrl](const std::string& path) { showInFileManager(path, openUrl); }};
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
    addNotificationAction();
    screen_ = std::make_unique<MainScreen>(*state_, views_);
    screen_->setDefaultBrowser(&defaultBrowser_);
    window_->setContent(*screen_);
    window_->add_css_class("quill");
    window_->setExitRequest(
        [this](Task<void> windowStateSaved) { quit(std::move(windowStateSaved)); });
    window_->setRepeatedExitRequest([this] { exitDeadline_.exitRequested(); });
    window_->present();
    // A hidden window draws nothing and moves no focus while the files are saved; the hold keeps
    // the application from ending with its last window before they are.
    displayLoss_ = std::make_unique<DisplayLossWatch>(window_->get_display(), [this] {
      application_->hold();
      window_->hide();
      window_->requestExit();
    });
  }

  ~BrowserProgram() {
    displayLoss_->stopTelling();
    if (notificationAction_)
      g_action_map_remove_action(G_ACTION_MAP(application_->gobj()),
                                 GioDesktopNotifier::kActivateAction);
  }

  HostWindow& window() { return *window_; }
  const AppConfig& config() const { return state_->config(); }
  void open(const CommandLineRequest& request) {
    state_->commandLine().open(request.urls, request.profileId);
  }

 private:
  // A click on a page's notification brings the window forward with the notifying tile active.
  void addNotificationAction() {
    notificationAction_.reset(
        g_simple_action_new(GioDesktopNotifier::kActivateAction, G_VARIANT_TYPE("(sx)")));
    g_signal_connect(notificationAction_.get(), "activate",
                     G_CALLBACK(+[](GSimpleAction*, GVariant* parameter, gpointer data) {
                       guardCallback("Showing the tile of a clicked notification", [&] {
                         const char* tileId = nullptr;
                         gint64 notificationId = 0;
                         g_variant_get(parameter, "(&sx)", &tileId, &notificationId);
                         auto* program = static_cast<BrowserProgram*>(data);
                         program->state_->activateWebNotification(tileId, notificationId);
                         program->window_->present();
                       });
                     }),
                     this);
    g_action_map_add_action(G_ACTION_MAP(application_->gobj()),
                            G_ACTION(notificationAction_.get()));
  }

  void quit(Task<void> windowStateSaved) {
    exitDeadline_.exitRequested();
    Task<bool> exiting = state_->session().onExitRequested();
    // Runs on by itself and always ends in quitting: it catches what it awaits.
    runWithoutWaiting(waitThenQuit(std::move(exiting), std::move(windowStateSaved)), "Quitting");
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
    exitDeadline_.finished();
    state_->dispose();
    application_->quit();
  }

  // First, so that its deadline covers the whole teardown after the display is lost.
  std::unique_ptr<DisplayLossWatch> displayLoss_;
  Glib::RefPtr<Gtk::Application> application_;
  GioDesktopNotifier notifier_{G_APPLICATION(application_->gobj())};
  GObjectPtr<GSimpleAction> notificationAction_;
  StartupConfiguration startup_;
  GlibEventLoop loop_;
  ExitDeadline exitDeadline_{loop_, [this] { application_->quit(); }};
  InProcessChannel channel_{"browser/webview", loop_};
  HostLog hostLog_;
  ProfileSessions sessions_{hostLog_};
  BrowserWebViewManager manager_;
  GtkLoginPrompter prompter_;
  AuthenticationHandler authentication_;
  DownloadHandler downloads_{manager_};
  PlatformViewRegistry views_;
  std::unique_ptr<HostWindow> window_;
  KeyboardHub keyboard_;
  std::unique_ptr<KeyEventAdapter> keys_;
  SystemNetworkProbes probes_;
  FileQueue files_{threadPoolRunner()};
  HttpLatestVersionSource versions_;
  DesktopDefaultBrowser defaultBrowser_;
  std::unique_ptr<BrowserAppState> state_;
  std::unique_ptr<MainScreen> screen_;
};

// The options GApplication parses; the running instance receives them with the addresses.
void addCommandLineOptions(GApplication* application) {
  static const GOptionEntry entries[] = {
      {"profile", 'p', 0, G_OPTION_ARG_STRING, nullptr,
       "Open the addresses in the profile with this ID (see the settings)", "ID"},
      {"version", 'v', 0, G_OPTION_ARG_NONE, nullptr, "Show the version and exit", nullptr},
      {G_OPTION_REMAINING, 0, 0, G_OPTION_ARG_FILENAME_ARRAY, nullptr, nullptr, nullptr},
      {}};
  g_application_add_main_option_entries(application, entries);
  g_application_set_option_context_parameter_string(application, "[URL…]");
  g_application_set_option_context_summary(
      application,
      "Opens each URL or file as a new tile after the active tile, in that tile's profile.");
  g_application_set_option_context_description(
      application,
      "Quill Browser has one window: a second launch hands its addresses to the running one.\n"
      "Addresses: http, https and file URLs, about:blank, paths of local files, and text typed\n"
      "as into the address field.");
}

CommandLineArguments argumentsOf(GApplicationCommandLine* line) {
  CommandLineArguments arguments;
  GVariantDict* options = g_application_command_line_get_options_dict(line);
  const gchar* profile = nullptr;
  if (g_variant_dict_lookup(options, "profile", "&s", &profile)) arguments.profile = profile;
  const gchar** addresses = nullptr;
  if (g_variant_dict_lookup(options, G_OPTION_REMAINING, "^a&ay", &addresses)) {
    for (const gchar** address = addresses; *address; ++address)
      arguments.addresses.emplace_back(*address);
    g_free(addresses);
  }
  if (const gchar* directory = g_application_command_line_get_cwd(line))
    arguments.workingDirectory = directory;
  return arguments;
}

// Errors go to the launching process's standard error, which may be a second launch's.
CommandLineRequest requestOf(GApplicationCommandLine* line, const AppConfig& config) {
  CommandLineRequest request = CommandLineRequest::fromArguments(argumentsOf(line), config);
  for (const std::string& error : request.errors)
    g_application_command_line_printerr(line, "%s\n", error.c_str());
  return request;
}

}  // namespace
}  // namespace quill

int main(int argc, char** argv) {
  using namespace quill;
  // Before GTK starts; a renderer the user chose stays.
  const bool gpu = hasGpu();
  if (!gpu) g_setenv("GSK_RENDERER", "cairo", FALSE);
  // GTK's own application, not gtkmm's constructor: that opens the display at once, and --help,
  // --version and handing addresses to a running instance need none.
  Gtk::init_gtkmm_internals();
  const SignalHandlerFailureLog signalHandlerFailures;
  const Glib::RefPtr<Gtk::Application> application =
      Glib::wrap(gtk_application_new(kApplicationId, G_APPLICATION_HANDLES_COMMAND_LINE));
  GApplication* gapplication = G_APPLICATION(application->gobj());
  addCommandLineOptions(gapplication);
  // Answered by the launch itself, before any display or running instance is involved.
  application->signal_handle_local_options().connect(
      [](const Glib::RefPtr<Glib::VariantDict>& options) {
        if (!options->contains("version")) return -1;
        Task<AppInfoConfig> appInfo = loadAppInfoConfig();
        std::printf("Quill Browser %s\n", appInfo.get().version.c_str());
        return 0;
      },
      false);

  std::optional<SettingsDirectoryLock> settingsLock;
  std::unique_ptr<StartupErrorWindow> startupError;
  std::unique_ptr<BrowserProgram> program;
  auto start = [&](GApplicationCommandLine* line) -> int {
    // Keeps a second instance from writing the same files when no session bus makes the
    // application unique, and a session from starting where nothing it changes can be saved.
    settingsLock.emplace(SettingsDirectoryLock::acquire(settingsDirectory()));
    if (settingsLock->outcome() == SettingsDirectoryLock::Outcome::alreadyRunning) {
      std::string message = settingsLock->message() + "\n";
      if (!g_application_get_dbus_connection(gapplication))
        message +=
            "Handing addresses to the running Quill Browser needs a session bus, and none was "
            "found.\n";
      g_application_command_line_printerr(line, "%s", message.c_str());
      return 1;
    }
    if (settingsLock->outcome() == SettingsDirectoryLock::Outcome::cannotWrite) {
      const std::string message = settingsLock->message();
      g_application_command_line_printerr(line, "%s\n", message.c_str());
      debugLog(message);
      // The program ends when the window is closed.
      startupError = std::make_unique<StartupErrorWindow>(message);
      application->add_window(*startupError);
      startupError->present();
      return 1;
    }
    removeLeftoverTemporaryFilesOfKilledRuns();
    // Settings, then the application information, then the logging switch.
    Task<StartupConfiguration> loading = loadStartupConfiguration();
    StartupConfiguration startup = loading.get();
    const CommandLineRequest request = requestOf(line, startup.config);
    if (request.exitStatus == CommandLineRequest::kUnknownProfile) return request.exitStatus;
    program = std::make_unique<BrowserProgram>(application, std::move(startup), gpu);
    // A desktop logout may hang up the terminal: saved like a quit.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
      if (ignoredSinceLaunch(signal)) continue;
      g_unix_signal_add(
          signal,
          [](gpointer data) -> gboolean {
            guardCallback("Quitting on a signal",
                          [data] { static_cast<BrowserProgram*>(data)->window().requestExit(); });
            return G_SOURCE_CONTINUE;
          },
          program.get());
    }
    program->open(request);
    return request.exitStatus;
  };
  // This launch's arguments, and those of every later launch while this one runs.
  application->signal_command_line().connect(
      [&](const Glib::RefPtr<Gio::ApplicationCommandLine>& line) -> int {
        try {
          if (startupError) {
            g_application_command_line_printerr(line->gobj(), "%s\n",
                                                settingsLock->message().c_str());
            startupError->present();
            return 1;
          }
          if (!program) return start(line->gobj());
          const CommandLineRequest request = requestOf(line->gobj(), program->config());
          if (request.exitStatus == CommandLineRequest::kUnknownProfile) return request.exitStatus;
          program->open(request);
          program->window().present();
          return request.exitStatus;
        } catch (const std::exception& error) {
          g_application_command_line_printerr(line->gobj(), "Quill Browser could not start: %s\n",
                                              error.what());
          return 1;
        }
      },
      false);
  application->signal_activate().connect([&] {
    if (program) program->window().present();
  });
  const int result = application->run(argc, argv);
  program.reset();
  // The status the launch returned is lost when a window kept the application running.
  if (startupError) return 1;
  return result;
}
