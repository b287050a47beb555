// Wiring only: the host window and its channel end, then the app on the other end.
#include <glib/gi18n.h>
#include <gtkmm/application.h>
#include <gtkmm/init.h>

#include <clocale>
#include <cstdio>
#include <memory>

#include "base/async/glib_event_loop.h"
#include "base/async/run_without_waiting.h"
#include "base/channel/webview_channel_names.h"
#include "base/utils/message_catalogue.h"
#include "core/app/app_startup.h"
#include "core/app/browser_app_state.h"
#include "core/blocking/filter_list_fetcher.h"
#include "core/bookmarks/bookmark_transfer.h"
#include "core/browser/desktop_default_browser.h"
#include "core/browser/network_probes.h"
#include "core/config/history_store.h"
#include "core/config/session_store.h"
#include "core/config/settings_loader.h"
#include "core/downloads/download_files.h"
#include "core/downloads/download_store.h"
#include "core/downloads/file_manager.h"
#include "core/lifecycle/command_line_options.h"
#include "core/lifecycle/exit_signals.h"
#include "core/lifecycle/launch_handler.h"
#include "core/lifecycle/quit_sequence.h"
#include "core/page/page_document_commands.h"
#include "core/permissions/gio_desktop_notifier.h"
#include "core/permissions/notification_click_action.h"
#include "host/authentication_handler.h"
#include "host/browser_webview_manager.h"
#include "host/display_loss_watch.h"
#include "host/download_handler.h"
#include "host/form_login_keeper.h"
#include "host/gpu_presence.h"
#include "host/host_window.h"
#include "host/page_accessibility_bridge.h"
#include "host/tile_login_prompter.h"
#include "ui/app/desktop_file_dialogs.h"
#include "ui/app/key_event_adapter.h"
#include "ui/app/main_screen.h"
#include "ui/app/signal_handler_failure_log.h"
#include "ui/app/startup_error_window.h"
#include "views/platform_view_registry.h"

namespace quill {
namespace {

// The id under which GApplication finds a running instance: a second launch with the same id hands
// its command line to the first. It also serves as the icon name and as the name given to the
// accessibility bridge.
constexpr const char* kApplicationId = "com.larkspire.quillbrowser";

// The running browser, which the launch handler in main() gets from a factory. It owns both ends
// of the channel, the host side that holds the web views and the app side that drives them.
// Members refer to each other freely, so the order of their declarations matters: they are built
// from top to bottom and destroyed from bottom to top, after the destructor body has taken the
// window's side down by hand.
class BrowserProgram final : public LaunchHandler::Program {
 public:
  BrowserProgram(const Glib::RefPtr<Gtk::Application>& application, StartupConfiguration startup,
                 const GpuPresence& gpu)
      : application_(application),
        startup_(std::move(startup)),
        manager_(loop_, hostLog_, sessions_),
        authentication_(manager_, prompter_, &keyring_) {
    // The manager is built before these three, so it gets their addresses here, once all members
    // exist.
    manager_.setAuthenticationHandler(&authentication_);
    manager_.setFormLogins(&formLogins_);
    manager_.setLoginKeyring(&keyring_);
    manager_.setWebViewCreated([this](WebKitWebView* view) { pageAccessibility_.watch(view); });
    pageAccessibility_.start();
    // The installed icons carry the application id.
    Gtk::Window::set_default_icon_name(kApplicationId);
    // WebKit announces downloads on the network session, so each session has to be watched from
    // its creation. This is set before the app state is built.
    sessions_.setSessionCreated(
        [this](WebKitNetworkSession* session) { downloads_.watch(session); });
    // The engine's settings (rendering, memory limit, spelling languages) are handed over before
    // the window and the app state exist.
    gpu.chooseEngineRendering(manager_);
    manager_.setWebProcessMemoryLimit(static_cast<unsigned int>(
        startup_.config.webProcesses.memoryLimitFor(physicalMemoryMiB())));
    manager_.spellChecking().setLanguages(startup_.config.spellChecking.languages);
    // The window takes the host end of the channel; the environment below gives the app end of the
    // same channel to the app state.
    window_ = std::make_unique<HostWindow>(channel_.hostEnd(), manager_, views_, files_);
    window_->dispatcher().setDownloadHandler(&downloads_);
    fileDialogs_ = std::make_unique<DesktopFileDialogs>(*window_);
    application_->add_window(*window_);
    // The adapter is made before the screen, so its question answers false while there is no
    // screen yet, and again once the destructor has taken it away.
    keys_ = std::make_unique<KeyEventAdapter>(*window_, keyboard_, [this](Gtk::Widget* focus) {
      return screen_ && screen_->tileArea().isInAPage(focus);
    });

    // The error argument is null, so a failed launch shows only as a false result.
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
        [openUrl](const std::string& path) { showInFileManager(path, openUrl); },
        &filterLists_,
        [this](const std::string& name, const std::string& directory,
               std::function<void(std::optional<std::string>)> chosen) {
          // The caller hears the result through `chosen`, not from this call, which does not wait
          // for the dialog's answer.
          runWithoutWaiting(saveAs(name, directory, std::move(chosen)),
                            "Asking where to save a file");
        }};
    // The state needs these hooks to be built and the screen needs the state, so the hooks look
    // the screen up at each call. Until it exists they do nothing. The same check covers teardown:
    // reset() empties the pointer before it deletes the screen, so a hook that fires meanwhile
    // finds none.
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
                      },
                      [this] {
                        if (screen_) screen_->openPageSwitcher();
                      },
                      [this] {
                        if (screen_) screen_->openHistoryView();
                      }};
    state_ =
        std::make_unique<BrowserAppState>(environment, startup_.config, startup_.appInfo, hooks);
    // Needs state_, so it cannot be set earlier, and it comes before initState() so that the route
    // is known by then. The route is read from the configuration at each call, not fixed here.
    versions_.setRoute([this] { return state_->config().defaultProfile().route(); });
    state_->initState();
    // Gives the window the current accelerator texts for full screen and quit. It is called once
    // by hand because the listener reports later changes only; without that call the window would
    // know neither key until a binding changes.
    const auto passWindowKeys = [this] {
      const KeyBindings& keys = keyboard_.bindings();
      window_->setWindowKeys(keys.acceleratorText(KeyCommand::fullScreen),
                             keys.acceleratorText(KeyCommand::quit));
    };
    passWindowKeys();
    keyboard_.addListener(passWindowKeys);
    window_->setKeyRecording([this] { return keyboard_.recording(); });
    // The action sits on the application, since the click on a GNotification activates an
    // application action and not one of a window.
    notificationClicks_ = std::make_unique<NotificationClickAction>(
        G_ACTION_MAP(application_->gobj()),
        [this](const std::string& tileId, std::int64_t notificationId) {
          // The tile is activated first, so the window comes forward with it already chosen.
          state_->activateWebNotification(tileId, notificationId);
          window_->present();
        });
    // Built after the state and the file dialogs, to which it keeps access; the destructor
    // therefore drops it before the dialogs. GTK_DEBUG is read once, here, and g_getenv gives null
    // when it is unset.
    documents_ = std::make_unique<PageDocumentCommands>(
        state_->webviewHost(), state_->tileManager(), state_->browserController(), keyboard_,
        *fileDialogs_,
        PageDocumentSettings{
            downloadDirectory(), PageDocumentCommands::toolkitInspectorAsked(g_getenv("GTK_DEBUG")),
            [this](const std::string& tileId) { return state_->pageStates().pageTitle(tileId); },
            [this] { return state_->focus().anyDialogOpen(); }});
    // From here on the hooks above reach a real screen.
    screen_ = std::make_unique<MainScreen>(*state_, views_);
    screen_->setDefaultBrowser(&defaultBrowser_);
    bookmarkTransfer_ = std::make_unique<BookmarkTransfer>(
        files_, state_->bookmarkStore(), *fileDialogs_, BookmarkTransfer::defaultExportFolder());
    screen_->setBookmarkTransfer(bookmarkTransfer_.get());
    window_->setContent(*screen_);
    window_->add_css_class("quill");
    // The way out: the window hands over the task that saves its state, and quitting_ takes it
    // from there with the steps given at its declaration. Display loss and exit signals below call
    // the window's requestExit() instead of quitting by themselves, so that nothing skips the
    // saving.
    window_->setExitRequest([this](Task<void> windowStateSaved) {
      quitting_.exitRequested(std::move(windowStateSaved));
    });
    window_->setRepeatedExitRequest([this] { quitting_.askedAgain(); });
    window_->present();
    // A hidden window draws nothing and moves no focus while the files are saved; the hold keeps
    // the application from ending with its last window before they are.
    displayLoss_ = std::make_unique<DisplayLossWatch>(window_->get_display(), [this] {
      // No release() follows: the quit sequence has quit() as a step, and that ends the main loop
      // whatever the hold count is.
      application_->hold();
      window_->hide();
      window_->requestExit();
    });
    exitSignals_ = std::make_unique<ExitSignals>([this](int) { window_->requestExit(); });
  }

  ~BrowserProgram() override {
    // The watch itself lives on until the last member is destroyed, but its callback uses window_,
    // which is about to go.
    displayLoss_->stopTelling();
    // The accessibility tree keeps every widget it has seen until the window goes, also those
    // taken out of it (a closed dialog, a closed tile); many listen to the app's models. So the
    // window goes first, with what leads to it, while those models are still there.
    exitSignals_.reset();
    keys_.reset();
    screen_.reset();
    documents_.reset();
    fileDialogs_.reset();
    window_.reset();
  }

  const AppConfig& config() const override { return state_->config(); }
  void open(const CommandLineRequest& request) override {
    // A private request uses its addresses alone: a profileId given along with it is not looked
    // at.
    if (request.inPrivateProfile) {
      runWithoutWaiting(state_->privateProfiles().openFromCommandLine(request.urls),
                        "Opening the addresses in a private profile");
      return;
    }
    state_->commandLine().open(request.urls, request.profileId);
  }
  void present() override { window_->present(); }

 private:
  // "Save … As" from a page's menu: the user's own choice of place.
  Task<void> saveAs(std::string name, std::string directory,
                    std::function<void(std::optional<std::string>)> chosen) {
    // The parameters are taken by value because they must live in the coroutine while the dialog
    // is open. `chosen` gets an empty optional when the user cancels, and also when another
    // chooser is already up.
    chosen(co_await fileDialogs_->chooseFileToSave("Save File", std::move(directory),
                                                   std::move(name)));
  }

  // First, so that its deadline covers the whole teardown after the display is lost.
  std::unique_ptr<DisplayLossWatch> displayLoss_;
  Glib::RefPtr<Gtk::Application> application_;
  GioDesktopNotifier notifier_{G_APPLICATION(application_->gobj())};
  StartupConfiguration startup_;
  GlibEventLoop loop_;
  // The three steps given here are the session's own exit work, disposing of the state, and ending
  // the application. They are callbacks, so state_ may be declared further down; it only has to
  // exist by the time an exit is asked for.
  QuitSequence quitting_{loop_,
                         {[this] { return state_->session().onExitRequested(); },
                          [this] { state_->dispose(); }, [this] { application_->quit(); }}};
  InProcessChannel channel_{webview_channel::kName, loop_};
  HostLog hostLog_;
  // Before the web views, which it watches, and outliving them.
  PageAccessibilityBridge pageAccessibility_{kApplicationId, _("Quill Browser pages"), hostLog_};
  ProfileSessions sessions_{hostLog_};
  // Declared after the loop, log and sessions it is built with, and before the login and download
  // handlers that are built with it.
  BrowserWebViewManager manager_;
  LoginKeyring keyring_;
  TileLoginPrompter prompter_{loop_};
  AuthenticationHandler authentication_;
  NeverSaveLogins neverSaveLogins_{settingsDirectory() + "/login-never-save.json"};
  FormLoginKeeper formLogins_{manager_, loop_, &keyring_, neverSaveLogins_};
  DownloadHandler downloads_{manager_};
  PlatformViewRegistry views_;
  std::unique_ptr<HostWindow> window_;
  // Gone before the window it belongs to.
  KeyboardHub keyboard_;
  SystemNetworkProbes probes_;
  FileQueue files_{threadPoolRunner()};
  HttpLatestVersionSource versions_;
  HttpsFilterListFetcher filterLists_;
  DesktopDefaultBrowser defaultBrowser_;
  // Below the services its environment refers to, such as keyboard_, probes_ and files_, so that
  // it is destroyed before them.
  std::unique_ptr<BrowserAppState> state_;
  std::unique_ptr<DesktopFileDialogs> fileDialogs_;
  std::unique_ptr<PageDocumentCommands> documents_;
  std::unique_ptr<BookmarkTransfer> bookmarkTransfer_;
  std::unique_ptr<MainScreen> screen_;
  // Declared after the screen, which its callback asks: it goes first.
  std::unique_ptr<KeyEventAdapter> keys_;
  // A click on a page's notification brings the window forward with the notifying tile active.
  std::unique_ptr<NotificationClickAction> notificationClicks_;
  std::unique_ptr<ExitSignals> exitSignals_;
};

}  // namespace
}  // namespace quill

// Sets up what has to be in place before GTK opens a display, then lets GApplication decide
// whether this process becomes the browser or passes its arguments to a running one.
// BrowserProgram is built later, by the factory given to `launches`.
int main(int argc, char** argv) {
  using namespace quill;
  // Before anything is written: --help's texts are translated too.
  std::setlocale(LC_ALL, "");
  // /proc/self/exe is Linux's link to the running binary, which lets the catalogue be looked for
  // from the place of the program.
  MessageCatalogue::bind(MessageCatalogue::directoryFor("/proc/self/exe", QUILL_LOCALE_DIR));
  const GpuPresence gpu = GpuPresence::detect();
  gpu.chooseToolkitRenderer();
  // GTK's own application, not gtkmm's constructor: that opens the display at once, and --help,
  // --version and handing addresses to a running instance need none.
  Gtk::init_gtkmm_internals();
  const SignalHandlerFailureLog signalHandlerFailures;
  const Glib::RefPtr<Gtk::Application> application =
      Glib::wrap(gtk_application_new(kApplicationId, G_APPLICATION_HANDLES_COMMAND_LINE));
  GApplication* gapplication = G_APPLICATION(application->gobj());
  CommandLineOptions::addTo(gapplication);
  // Emitted in the launching process itself, before it contacts a running instance. A negative
  // result lets the launch go on; zero or more ends it with that exit status.
  application->signal_handle_local_options().connect(
      [](const Glib::RefPtr<Glib::VariantDict>& options) {
        return CommandLineOptions::answerLocally(options->gobj(), stdout);
      },
      false);

  // Declared before `launches`, whose callback refers to it, so it is destroyed after it.
  std::unique_ptr<StartupErrorWindow> startupError;
  LaunchHandler launches({
      {resolveSettingsPath(), sessionPath(), historyPath(), downloadsPath(), WindowState::path()},
      [&](StartupConfiguration startup) {
        return std::make_unique<BrowserProgram>(application, std::move(startup), gpu);
      },
      [&](const std::string& message) {
        // One window for the whole run: a further failure brings the existing one forward, with
        // its first message.
        if (!startupError) {
          startupError = std::make_unique<StartupErrorWindow>(message);
          application->add_window(*startupError);
        }
        startupError->present();
      },
      [gapplication] { return g_application_get_dbus_connection(gapplication) != nullptr; },
  });
  // This launch's arguments, and those of every later launch while this one runs.
  application->signal_command_line().connect(
      [&](const Glib::RefPtr<Gio::ApplicationCommandLine>& line) {
        // The returned number becomes the exit status of the launch that sent the line, which may
        // be another process.
        return launches.commandLine(CommandLineOptions::argumentsOf(line->gobj()),
                                    CommandLineOptions::errorOutputOf(line->gobj()));
      },
      false);
  // Arguments come through the signal above; activation without a command line, as over D-Bus,
  // comes here.
  application->signal_activate().connect([&] { launches.activate(); });
  // run() returns when the main loop has ended, or at once in a launch that was answered locally.
  return launches.finish(application->run(argc, argv));
}
