#pragma once

#include <webkit/webkit.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/async/event_loop.h"
#include "core/channel/value.h"
#include "core/utils/gobject_ptr.h"

namespace quill {

// The page tools on the engine's side, per web view: find in page (WebKit's find controller),
// zoom and Control+wheel, printing through the GTK print dialog, and a page's element full
// screen. Events go to the app through `send`.
class PageToolsHandler {
 public:
  using SendEvent = std::function<void(const char* method, Value arguments)>;
  // Told before the engine changes the window for a page's full screen (true) and after it
  // has left it (false).
  using FullScreenObserver = std::function<void(bool pageFullScreen)>;
  using PrintDone = std::function<void(bool printed, std::string error)>;

  // A page may ask for the print dialog again only this long after the last one closed.
  static constexpr std::int64_t kPagePrintGapUs = 3'000'000;

  PageToolsHandler(EventLoop& loop, SendEvent send);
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

  // `direction` is "first" (a new query: highlight and count), "next" or "previous".
  void find(WebKitWebView* view, const std::string& query, const std::string& direction,
            int maxMatches);
  void stopFind(WebKitWebView* view);
  // The view may not exist yet: the level waits for it.
  void setZoom(const std::string& tileId, WebKitWebView* view, double level);
  // The GTK print dialog for the page, on a later turn of the loop.
  void print(WebKitWebView* view);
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
  void runPrintDialog(WebKitWebView* view);

  EventLoop& loop_;
  SendEvent send_;
  FullScreenObserver fullScreenObserver_;
  std::map<WebKitWebView*, std::unique_ptr<ViewTools>> views_;
  // The level of each tile whose view went (or has not come yet): a new view starts there.
  std::map<std::string, double> tileZoom_;
  WebKitWebView* fullScreenView_ = nullptr;
  GObjectPtr<GtkPrintSettings> printSettings_;
  bool printDialogOpen_ = false;
  std::int64_t lastPrintDialogClosedUs_ = -kPagePrintGapUs;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quill
