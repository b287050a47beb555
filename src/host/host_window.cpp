/*
 * Runs the main window: its saved size, its channel to the app, its full-screen state and its
 * keys. Full screen can come from the user or from a page, and flags keep the two apart so that
 * the app hears only of the user's state. The close button and the quit key both end in
 * requestExit(), which closes dialogs, starts writing the size, and leaves the rest to the exit
 * handler or, without one, hides the window.
 */
#include "host/host_window.h"

#include "host/webview_container.h"

#include <gtkmm/box.h>
#include <gtkmm/eventcontrollerkey.h>

#include <cstdlib>

#include "base/async/run_without_waiting.h"
#include "base/utils/files.h"
#include "base/utils/json.h"

namespace quill {
namespace {

// An empty variable counts as unset. With no XDG_STATE_HOME and HOME=/home/u the result is
// /home/u/.local/state/quill-browser; without HOME, GLib names the home directory.
std::string stateDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && *state) return std::string(state) + "/quill-browser";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : g_get_home_dir()) + "/.local/state/quill-browser";
}

}  // namespace

std::string WindowState::path() {
  return stateDirectory() + "/window.json";
}

WindowState WindowState::load() {
  WindowState state;
  try {
    const auto text = readFileIfExists(path());
    if (!text) return state;
    const Json saved = parseJsonText(*text).value("MainBrowserWindow", Json::object());
    // Saved sizes have a floor but no ceiling: a width of 100 becomes 320, one of 1500 stays.
    state.width = std::max(320, saved.value("width", state.width));
    state.height = std::max(240, saved.value("height", state.height));
    state.maximized = saved.value("maximized", false);
  } catch (const std::exception&) {
    // A damaged file only costs the saved size.
  }
  return state;
}

std::string WindowState::toJsonText() const {
  Json state = Json::object();
  state["MainBrowserWindow"] = Json{{"width", width}, {"height", height}, {"maximized", maximized}};
  return formatJson(state);
}

HostWindow::HostWindow(ChannelEndpoint& hostEnd, BrowserWebViewManager& manager,
                       PlatformViewRegistry& views, FileQueue& files)
    : hostEnd_(hostEnd), manager_(manager), views_(views), files_(files) {
  set_title("Quill Browser");
  set_icon_name("quill-browser");
  const WindowState saved = WindowState::load();
  set_default_size(saved.width, saved.height);
  if (saved.maximized) maximize();
  // The app's top bar stands in the content, so it stays in full screen; GTK's own title bar
  // would be hidden there.
  auto* emptyTitlebar = Gtk::make_managed<Gtk::Box>();
  emptyTitlebar->set_visible(false);
  set_titlebar(*emptyTitlebar);
  setUpChannel();

  auto keys = Gtk::EventControllerKey::create();
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(sigc::mem_fun(*this, &HostWindow::onKey), false);
  add_controller(keys);
  // The final `false` connects this ahead of GTK's default handler, so returning true keeps that
  // one from destroying the window.
  signal_close_request().connect(
      [this] {
        requestExit();
        return true;  // the app decides when the window goes
      },
      false);
}

HostWindow::~HostWindow() {
  // The endpoint is not owned here and its handler holds `this`, so the handler must go with the
  // window.
  hostEnd_.clearMethodCallHandler();
}

void HostWindow::setUpChannel() {
  manager_.setChannel(&hostEnd_);
  hostEnd_.sendEvent(webview_event::kNativePing, Value::map({{"ok", true}}));
  // Made before the call handler below, which uses it without a check.
  dispatcher_ = std::make_unique<ChannelDispatcher>(manager_, [this] { toggleMaximize(); });
  hostEnd_.setMethodCallHandler(
      [this](MethodCall call) { return dispatcher_->handle(std::move(call)); });
  views_.registerFactory(webview_channel::kEmbeddedViewType,
                         [this](const EmbeddedViewParameters& parameters) -> Gtk::Widget* {
                           return manager_.createContainer(parameters.tileId, parameters.url,
                                                           parameters.profileId);
                         });
  property_fullscreened().signal_changed().connect([this] { fullScreenedChanged(); });
  manager_.pageTools().setFullScreenObserver(
      [this](PageToolsHandler::FullScreenStep step) { pageFullScreenChanged(step); });
}

void HostWindow::fullScreenedChanged() {
  // The engine makes the window full screen for a page and back: that is not F11's state.
  if (pageFullScreen_) return;
  // While the user's full screen is being given back, the engine's own exit can still arrive. It
  // is met with a new fullscreen() request, and the flag clears at the first change that finds the
  // window full screen.
  if (restoringFullScreen_) {
    if (!is_fullscreen()) {
      fullscreen();
      return;
    }
    restoringFullScreen_ = false;
  }
  if (is_fullscreen() == reportedFullScreen_) return;
  reportedFullScreen_ = is_fullscreen();
  hostEnd_.sendEvent(FullScreenChange::kEvent, FullScreenChange{reportedFullScreen_}.encode());
}

// Example: the user is in full screen (reported true) and a page enters and leaves. The state
// before the page was true, so the window is put back to full screen, and as that equals the
// reported state the app gets no event.
void HostWindow::pageFullScreenChanged(PageToolsHandler::FullScreenStep step) {
  using Step = PageToolsHandler::FullScreenStep;
  if (step == Step::entering) {
    // A second entering step before the page leaves must not replace the state remembered from the
    // first.
    if (!pageFullScreen_) fullScreenBeforePage_ = reportedFullScreen_;
    pageFullScreen_ = true;
    restoringFullScreen_ = false;
    return;
  }
  if (!pageFullScreen_) return;
  pageFullScreen_ = false;
  if (!fullScreenBeforePage_) {
    // A view that went (its tile closed) no longer gives the window back; the engine's own
    // change back is left to the engine, which is still at it.
    if (step == Step::viewGone && is_fullscreen()) unfullscreen();
    return;
  }
  // Set even if the window is still full screen, since the engine's change back may come after
  // this step.
  restoringFullScreen_ = true;
  if (!is_fullscreen()) fullscreen();
}

void HostWindow::setContent(Gtk::Widget& content) {
  set_child(content);
}

void HostWindow::toggleMaximize() {
  if (is_fullscreen()) return;
  // A window that opened maximized from its saved state, with the toggle not yet used, stays
  // maximized here.
  if (maximizedByToggle_ && is_maximized()) {
    unmaximize();
    maximizedByToggle_ = false;
  } else if (!is_maximized()) {
    maximize();
    maximizedByToggle_ = true;
  }
}

void HostWindow::setWindowKeys(const std::string& fullScreen, const std::string& quit) {
  fullScreenKey_ = AcceleratorKey(fullScreen);
  quitKey_ = AcceleratorKey(quit);
  dialogs_.setQuitKey(quitKey_);
}

bool HostWindow::onKey(guint keyval, guint, Gdk::ModifierType state) {
  // While this returns true no window key acts, and the press travels on to the focused widget.
  if (keyRecording_ && keyRecording_()) return false;
  const auto modifiers = static_cast<GdkModifierType>(state);
  if (fullScreenKey_.matches(keyval, modifiers)) {
    // In a page's full screen, the key takes the page out, as Escape does.
    if (pageFullScreen_) {
      manager_.pageTools().leaveAnyFullScreen();
      return true;
    }
    // The user's own choice ends a restore under way; otherwise fullScreenedChanged() would answer
    // the unfullscreen() with a new fullscreen().
    restoringFullScreen_ = false;
    is_fullscreen() ? unfullscreen() : fullscreen();
    return true;
  }
  if (quitKey_.matches(keyval, modifiers)) {
    requestExit();
    return true;
  }
  return false;
}

void HostWindow::requestExit() {
  // Only the first request saves and closes; later ones just notify, if a callback is set.
  if (exitRequested_) {
    if (repeatedExitRequest_) repeatedExitRequest_();
    return;
  }
  exitRequested_ = true;
  // The window may go before anything would close a dialog opened while the files are saved.
  manager_.pageTools().refusePrinting();
  dialogs_.closeAll();
  int width = 0;
  int height = 0;
  // GTK 4 keeps the unmaximized size here, so a window closed while maximized still saves its
  // normal size. Zero or less means unset, and 1280 or 800 is saved for that side.
  get_default_size(width, height);
  const WindowState state{width > 0 ? width : 1280, height > 0 ? height : 800, is_maximized()};
  Task<void> saved = files_.write(WindowState::path(), state.toJsonText());
  if (exitRequest_) {
    // The handler receives the write still pending, so it can wait for the file before the app
    // ends.
    exitRequest_(std::move(saved));
  } else {
    runWithoutWaiting(std::move(saved), "Saving the window's size");
    hide();
  }
}

}  // namespace quill
