/*
 * Connects each attached web view to the find, zoom, print, inspector and full screen tools, and
 * reports what happens there to the app as events. attach() creates a record for the view and
 * passes its address to the signal handlers; detach() disconnects them before the record is freed.
 * Commands for a view without a record are ignored, except a zoom level, which waits for the
 * tile's next view. A page's own print request is granted only against a recent user action, which
 * it uses up. One print dialog and one full screen view are shared by all the views.
 */
#include "host/page_tools_handler.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/async/guarded_callback.h"
#include "views/button_press_keys.h"

namespace quill {
namespace {

constexpr double kSmallestZoom = 0.3;
constexpr double kLargestZoom = 3.0;
// Searches are the user's: case does not matter, and the last match leads back to the first.
constexpr guint32 kFindOptions =
    WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
// Run where the page's own scripts cannot replace what it calls.
constexpr const char* kToolsWorld = "quill-page-tools";

// Maps a requested level to one the tile may have: 5.0 becomes 3.0 and 0.1 becomes 0.3. Zero,
// negative, infinite and NaN levels mean no usable request and give 1.0. NaN has to be caught
// before std::clamp, which would pass it through.
double clampedZoom(double level) {
  if (!std::isfinite(level) || level <= 0) return 1.0;
  return std::clamp(level, kSmallestZoom, kLargestZoom);
}

}  // namespace

// What the signal handlers of one view work on. Its address is their user data, so it lives behind
// a unique_ptr in views_ and must not be freed before detach() has disconnected them all.
struct PageToolsHandler::ViewTools {
  PageToolsHandler* handler = nullptr;
  std::string tileId;
  WebKitWebView* view = nullptr;
  GObjectPtr<GtkEventController> scroll;
  // Queries whose count has not come back yet, oldest first: counts arrive in this order.
  std::deque<std::string> countsPending;
  int maxMatches = 1000;
  // Smooth scrolling reports fractions of a step.
  double scrolled = 0;
  // The user's last click (or Enter, Space) in the page that has not opened the print dialog.
  std::optional<std::int64_t> unspentActionUs;
};

// The signal handlers, kept out of the header as a friend that may reach the handler's private
// members. Each one gets the view's ViewTools as its data.
struct PageToolsCallbacks {
  using Tools = PageToolsHandler::ViewTools;
  using FullScreenStep = PageToolsHandler::FullScreenStep;

  static void countedMatches(WebKitFindController*, guint count, gpointer data) {
    auto* tools = static_cast<Tools*>(data);
    // The signal brings a number but no query, so the oldest waiting query is taken as the one it
    // answers. A count that nobody waits for is dropped.
    if (tools->countsPending.empty()) return;
    const std::string query = tools->countsPending.front();
    tools->countsPending.pop_front();
    // More matches than asked for come back as the largest count.
    const int shown = static_cast<int>(std::min<std::int64_t>(count, tools->maxMatches));
    // The count was compared as a 64-bit number because the largest guint does not fit an int:
    // with a limit of 1000, 4294967295 is reported as 1000.
    tools->handler->send_(FindResult::kEvent, FindResult{tools->tileId, query, shown}.encode());
  }

  static gboolean scrolled(GtkEventControllerScroll* controller, double, double dy, gpointer data) {
    auto* tools = static_cast<Tools*>(data);
    GdkModifierType state =
        gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(controller));
    // Some servers leave the modifiers out of wheel events: the keyboard's own state has them.
    GdkDisplay* display =
        gtk_widget_get_display(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller)));
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    if (GdkDevice* keyboard = seat ? gdk_seat_get_keyboard(seat) : nullptr)
      state = static_cast<GdkModifierType>(state | gdk_device_get_modifier_state(keyboard));
    if (!(state & GDK_CONTROL_MASK)) {
      // The fraction collected so far is dropped, so that a plain scroll does not leave part of a
      // step for the next zoom.
      tools->scrolled = 0;
      return FALSE;  // the page scrolls
    }
    // Sends one event for each whole step and keeps the rest. Three reports of -0.4 add up to
    // -1.2: one step in is sent and -0.2 stays. A single report of 2.5 sends two steps out and
    // leaves 0.5.
    tools->scrolled += dy;
    while (std::abs(tools->scrolled) >= 1.0) {
      const int steps = tools->scrolled < 0 ? 1 : -1;  // away from the user zooms in
      tools->scrolled += steps;
      tools->handler->send_(ZoomStep::kEvent, ZoomStep{tools->tileId, steps}.encode());
    }
    return TRUE;
  }

  static gboolean enterFullScreen(WebKitWebView* view, gpointer data) {
    auto* tools = static_cast<Tools*>(data);
    PageToolsHandler& handler = *tools->handler;
    // Set before the observer is told, so that pageFullScreen() is already true when it asks.
    handler.fullScreenView_ = view;
    if (handler.fullScreenObserver_) handler.fullScreenObserver_(FullScreenStep::entering);
    handler.send_(PageFullScreenChange::kEvent, PageFullScreenChange{tools->tileId, true}.encode());
    return FALSE;  // the engine goes on and makes the window full screen
  }

  static gboolean leaveFullScreen(WebKitWebView* view, gpointer data) {
    auto* tools = static_cast<Tools*>(data);
    PageToolsHandler& handler = *tools->handler;
    // Cleared only if it is still this view: another one may have entered full screen since.
    if (handler.fullScreenView_ == view) handler.fullScreenView_ = nullptr;
    handler.send_(PageFullScreenChange::kEvent,
                  PageFullScreenChange{tools->tileId, false}.encode());
    if (handler.fullScreenObserver_) handler.fullScreenObserver_(FullScreenStep::left);
    return FALSE;
  }

  // window.print() from the page: only for the user's action, once for each, or a page could
  // put the dialog up at will and again each time it is closed.
  // Said in the log, so that where the inspector went can be told from outside.
  static gboolean inspectorDocked(WebKitWebInspector*, gpointer data) {
    auto* tools = static_cast<Tools*>(data);
    tools->handler->log_.write("Inspector of tile %s docked in its tile", tools->tileId.c_str());
    return FALSE;
  }
  static gboolean inspectorInWindow(WebKitWebInspector*, gpointer data) {
    auto* tools = static_cast<Tools*>(data);
    tools->handler->log_.write("Inspector of tile %s in a window of its own",
                               tools->tileId.c_str());
    return FALSE;
  }

  static gboolean printRequested(WebKitWebView* view, WebKitPrintOperation*, gpointer data) {
    auto* tools = static_cast<Tools*>(data);
    PageToolsHandler& handler = *tools->handler;
    // Taken whether or not it is recent enough, so a late request uses the action up too. With a
    // click at 5,000,000, a request at 5,900,000 opens the dialog; one at 6,100,000 is refused,
    // and so is a repeat of it without a new click.
    const std::optional<std::int64_t> action = std::exchange(tools->unspentActionUs, std::nullopt);
    const bool byUserAction =
        action && handler.loop_.nowUs() - *action <= PageToolsHandler::kPagePrintActionUs;
    if (byUserAction)
      handler.print(view);
    else
      handler.log_.write("Refused printing from %s: not asked for by a user action",
                         tools->tileId.c_str());
    return TRUE;  // never the engine's own dialog
  }
};

PageToolsHandler::PageToolsHandler(EventLoop& loop, const HostLog& log, SendEvent send)
    : loop_(loop), log_(log), send_(std::move(send)) {}

// Detaches the views one by one, so that no signal can reach a record after the handler is gone.
// The loop ends because each detach() erases the entry it was given.
PageToolsHandler::~PageToolsHandler() {
  while (!views_.empty()) detach(views_.begin()->first);
}

PageToolsHandler::ViewTools* PageToolsHandler::tools(WebKitWebView* view) const {
  auto it = views_.find(view);
  return it == views_.end() ? nullptr : it->second.get();
}

void PageToolsHandler::attach(const std::string& tileId, WebKitWebView* view) {
  // A second attach of the same view changes nothing; going on would connect each signal twice and
  // free the record that the first handlers point to.
  if (!view || tools(view)) return;
  auto entry = std::make_unique<ViewTools>();
  ViewTools* tools = entry.get();
  tools->handler = this;
  tools->tileId = tileId;
  tools->view = view;
  connectGuarded<"Reporting the matches found in a page", &PageToolsCallbacks::countedMatches>(
      webkit_web_view_get_find_controller(view), "counted-matches", tools);
  // Failing, a page's wish for full screen or print is refused rather than granted untracked.
  connectGuarded<"Taking a page to full screen", &PageToolsCallbacks::enterFullScreen, TRUE>(
      view, "enter-fullscreen", tools);
  connectGuarded<"Taking a page out of full screen", &PageToolsCallbacks::leaveFullScreen>(
      view, "leave-fullscreen", tools);
  connectGuarded<"Printing for a page", &PageToolsCallbacks::printRequested, TRUE>(view, "print",
                                                                                   tools);
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
  connectGuarded<"Docking the inspector", &PageToolsCallbacks::inspectorDocked, FALSE>(
      inspector, "attach", tools);
  connectGuarded<"Opening the inspector's window", &PageToolsCallbacks::inspectorInWindow, FALSE>(
      inspector, "open-window", tools);
  // Before the page sees the wheel: with Control held it zooms the tile, not the page.
  tools->scroll.reset(gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL));
  gtk_event_controller_set_propagation_phase(tools->scroll.get(), GTK_PHASE_CAPTURE);
  connectGuarded<"Zooming with the wheel", &PageToolsCallbacks::scrolled>(tools->scroll.get(),
                                                                          "scroll", tools);
  // The widget takes over the reference it is given, so it gets an extra one. The record's own
  // reference lets detach() still reach the controller.
  gtk_widget_add_controller(GTK_WIDGET(view),
                            GTK_EVENT_CONTROLLER(g_object_ref(tools->scroll.get())));
  views_[view] = std::move(entry);

  // The waiting level is used once and then erased. It needs no clamping here: setZoom() clamped
  // it, or detach() read it from a view.
  if (auto it = tileZoom_.find(tileId); it != tileZoom_.end()) {
    webkit_web_view_set_zoom_level(view, it->second);
    tileZoom_.erase(it);
  }
}

// Undoes attach() and remembers the zoom level for the tile's next view. The view must still be
// alive, as its level, find controller and inspector are read here.
void PageToolsHandler::detach(WebKitWebView* view) {
  auto it = views_.find(view);
  if (it == views_.end()) return;
  // The record leaves the map first, so commands that arrive during the steps below find no tools
  // for this view. It is freed only on return, after its handlers are disconnected.
  std::unique_ptr<ViewTools> entry = std::move(it->second);
  views_.erase(it);
  tileZoom_[entry->tileId] = webkit_web_view_get_zoom_level(view);
  printDialog_.cancelFor(view);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_find_controller(view), entry.get());
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_inspector(view), entry.get());
  g_signal_handlers_disconnect_by_data(view, entry.get());
  g_signal_handlers_disconnect_by_data(entry->scroll.get(), entry.get());
  // The controller has no widget any more if the view has already let it go; then there is nothing
  // to remove.
  if (GtkWidget* owner = gtk_event_controller_get_widget(entry->scroll.get()))
    gtk_widget_remove_controller(owner, entry->scroll.get());
  if (fullScreenView_ == view) {
    fullScreenView_ = nullptr;
    // Told last, when the view is out of the map and pageFullScreen() is already false.
    if (fullScreenObserver_) fullScreenObserver_(FullScreenStep::viewGone);
  }
}

void PageToolsHandler::find(WebKitWebView* view, const std::string& query, FindStep step,
                            int maxMatches) {
  ViewTools* entry = tools(view);
  if (!entry || query.empty()) return;
  WebKitFindController* finder = webkit_web_view_get_find_controller(view);
  const char* current = webkit_find_controller_get_search_text(finder);
  // WebKit's controller holds the search text itself, so it is asked rather than a copy kept here
  // that could differ from it.
  const bool sameSearch = current && query == current;
  // Keeps the limit within 1 to 100000 before it becomes unsigned: a negative number would turn
  // into a huge one.
  const guint limit = static_cast<guint>(std::clamp(maxMatches, 1, 100000));
  // Next and previous make sense only within a running search. A step with another query therefore
  // starts a new search, and a previous step with new text searches forward like a first one.
  if (step == FindStep::first || !sameSearch) {
    entry->maxMatches = static_cast<int>(limit);
    // Queued before the count is requested, so that the answer finds its query. Later steps in the
    // same search ask for no count and queue nothing.
    entry->countsPending.push_back(query);
    webkit_find_controller_count_matches(finder, query.c_str(), kFindOptions, limit);
    webkit_find_controller_search(finder, query.c_str(), kFindOptions, limit);
  } else if (step == FindStep::previous) {
    webkit_find_controller_search_previous(finder);
  } else {
    webkit_find_controller_search_next(finder);
  }
}

void PageToolsHandler::stopFind(WebKitWebView* view) {
  if (!tools(view)) return;
  webkit_find_controller_search_finish(webkit_web_view_get_find_controller(view));
}

void PageToolsHandler::setZoom(const std::string& tileId, WebKitWebView* view, double level) {
  // Having a view is not enough: one that is not attached yet would get the tile's waiting level
  // in attach(), so the level is stored there instead.
  if (view && tools(view)) {
    webkit_web_view_set_zoom_level(view, clampedZoom(level));
  } else {
    tileZoom_[tileId] = clampedZoom(level);
  }
}

// Serves both the app's command and a page's granted request. If a dialog is open already or
// printing has been refused, open() returns false and nothing happens.
void PageToolsHandler::print(WebKitWebView* view) {
  if (tools(view)) printDialog_.open(view);
}

void PageToolsHandler::showInspector(WebKitWebView* view) {
  if (!tools(view)) return;
  log_.write("Showing the inspector");
  webkit_web_inspector_show(webkit_web_view_get_inspector(view));
}

void PageToolsHandler::userClicked(WebKitWebView* view) {
  // Replaces an earlier action instead of adding to it: two clicks in a row still allow one print.
  if (ViewTools* entry = tools(view)) entry->unspentActionUs = loop_.nowUs();
}

void PageToolsHandler::pageChanged(WebKitWebView* view) {
  if (ViewTools* entry = tools(view)) entry->unspentActionUs.reset();
}

void PageToolsHandler::userPressedKey(WebKitWebView* view, guint keyval) {
  if (pressesButton(keyval)) userClicked(view);
}

// Uses no state of the handler, so the view need not be attached. The result comes later through
// `done`, called once when the operation finishes; until then the operation and the outcome are
// kept alive by the "finished" handler's duty to free them.
void PageToolsHandler::printToFile(WebKitWebView* view, const std::string& uri, PrintDone done) {
  WebKitPrintOperation* operation = webkit_print_operation_new(view);
  GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
  gtk_print_settings_set_printer(settings.get(), "Print to File");
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.c_str());
  webkit_print_operation_set_print_settings(operation, settings.get());
  struct Outcome {
    PrintDone done;
    std::string error;
  };
  // Shared by both handlers: "failed" writes the error and "finished", which WebKit emits after
  // it, reads it. An empty error means the print succeeded, so a failure without a message of its
  // own is stored as "failed".
  auto* outcome = new Outcome{std::move(done), ""};
  g_signal_connect(operation, "failed",
                   G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer data) {
                     guardCallback("Noting a failed print", [&] {
                       static_cast<Outcome*>(data)->error = error ? error->message : "failed";
                     });
                   }),
                   outcome);
  g_signal_connect(operation, "finished",
                   G_CALLBACK(+[](WebKitPrintOperation* finished, gpointer data) {
                     std::unique_ptr<Outcome> ended(static_cast<Outcome*>(data));
                     // Both handlers hold the outcome's address, and it is freed at the end of
                     // this one, so they are disconnected first.
                     g_signal_handlers_disconnect_by_data(finished, data);
                     guardCallback("Reporting a finished print",
                                   [&] { ended->done(ended->error.empty(), ended->error); });
                     g_object_unref(finished);
                   }),
                   outcome);
  webkit_print_operation_print(operation);
}

void PageToolsHandler::leaveFullScreen(WebKitWebView* view) {
  // Also covers leaveAnyFullScreen() when no page is in full screen, as it then passes null.
  if (!view || view != fullScreenView_) return;
  const char* script = "if (document.fullscreenElement) document.exitFullscreen();";
  // Only asks the page to leave. fullScreenView_ stays set until the engine's "leave-fullscreen"
  // signal arrives, so pageFullScreen() can still be true after this returns.
  webkit_web_view_evaluate_javascript(view, script, -1, kToolsWorld, nullptr, nullptr, nullptr,
                                      nullptr);
}

}  // namespace quill
