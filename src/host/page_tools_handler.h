#pragma once

#include <webkit/webkit.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/async/event_loop.h"
#include "base/channel/value.h"
#include "base/channel/webview_calls.h"
#include "base/channel/webview_events.h"
#include "base/utils/gobject_ptr.h"
#include "host/host_log.h"
#include "host/page_print_dialog.h"

namespace quill {

// The page tools on the engine's side, per web view: find in page (WebKit's find controller),
// zoom and Control+wheel, printing through the GTK print dialog, and a page's element full
// screen. Events go to the app through `send`.
class PageToolsHandler {
 public:
  using SendEvent = std::function<void(const char* method, Value arguments)>;
  // What became of a page's full screen: the engine is about to take the window for it, it has
  // left it (the engine gives the window back itself), or its view went while in it (the tile
  // closed: nothing gives the window back).
  enum class FullScreenStep { entering, left, viewGone };
  // Told before the engine changes the window for a page's full screen and after it has left.
  using FullScreenObserver = std::function<void(FullScreenStep step)>;
  using PrintDone = std::function<void(bool printed, std::string error)>;

  // A page's own request for the print dialog counts as the user's when it comes this soon
  // after a click in the page or a key that presses its buttons.
  static constexpr std::int64_t kPagePrintActionUs = 1'000'000;

  PageToolsHandler(EventLoop& loop, const HostLog& log, SendEvent send);
  ~PageToolsHandler();
  PageToolsHandler(const PageToolsHandler&) = delete;
  PageToolsHandler& operator=(const PageToolsHandler&) = delete;

  void setFullScreenObserver(FullScreenObserver observer) {
    fullScreenObserver_ = std::move(observer);
  }

  // A new view for the tile. It starts at the level set for the tile before it came, else at
  // the level the tile's previous view had.
  void attach(const std::string& tileId, WebKitWebView* view);
  void detach(WebKitWebView* view);

  // The first step of a query highlights and counts its matches.
  void find(WebKitWebView* view, const std::string& query, FindStep step, int maxMatches);
  void stopFind(WebKitWebView* view);
  // The view may not exist yet: the level waits for it.
  void setZoom(const std::string& tileId, WebKitWebView* view, double level);
  // The print dialog for the page, unless one is open already.
  void print(WebKitWebView* view);
  // The engine's inspector for the page, docked in its tile or in a window of its own.
  void showInspector(WebKitWebView* view);
  bool printDialogOpen() const { return printDialog_.isOpen(); }
  // The program is quitting: the print dialog goes as if cancelled, and no page or command
  // opens it again.
  void refusePrinting() { printDialog_.refuseAll(); }
  // A click in the page: the page may open the print dialog once for it.
  void userClicked(WebKitWebView* view);
  // A new page has come: an action in the one before it lets this one print nothing.
  void pageChanged(WebKitWebView* view);
  // A fresh key press in the page. Only Enter and Space count as for a click: they press the
  // page's buttons, where letters typed into a field would let a page that asks all the time
  // open the dialog at each one.
  void userPressedKey(WebKitWebView* view, guint keyval);
  // Prints without a dialog into a PDF file at the URI.
  static void printToFile(WebKitWebView* view, const std::string& uri, PrintDone done);
  void leaveFullScreen(WebKitWebView* view);
  // Whichever page is in full screen leaves it.
  void leaveAnyFullScreen() { leaveFullScreen(fullScreenView_); }
  bool pageFullScreen() const { return fullScreenView_ != nullptr; }

  struct ViewTools;

 private:
  friend struct PageToolsCallbacks;
  ViewTools* tools(WebKitWebView* view) const;

  EventLoop& loop_;
  const HostLog& log_;
  SendEvent send_;
  FullScreenObserver fullScreenObserver_;
  std::map<WebKitWebView*, std::unique_ptr<ViewTools>> views_;
  // The level of each tile whose view went (or has not come yet): a new view starts there.
  std::map<std::string, double> tileZoom_;
  WebKitWebView* fullScreenView_ = nullptr;
  PagePrintDialog printDialog_{loop_};
};

}  // namespace quill
