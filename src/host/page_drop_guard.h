#pragma once

#include <gtk/gtk.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/utils/gobject_ptr.h"
#include "host/host_log.h"
#include "host/signal_connection.h"

namespace quill {

// Lets a drop reach the page only when every address it carries is a web page's. The engine
// loads the link of a drop that lands outside a text field and that the page leaves alone,
// whatever its scheme, and decides so in the page's process where no policy sees it: a
// `javascript:` link dragged from one page would run in another. So a drop is judged here,
// before the engine's own drop target has it, and one carrying another kind of address is
// refused whole. Files dragged from outside the program (a file manager) may be local files.
class PageDropGuard {
 public:
  PageDropGuard(GtkWidget* view, std::string tileId, const HostLog& log);
  ~PageDropGuard();
  PageDropGuard(const PageDropGuard&) = delete;
  PageDropGuard& operator=(const PageDropGuard&) = delete;

  // Whether a drop may take the page to `link`; `fromOutside`: dragged from another program.
  static bool linkAllowed(std::string_view link, bool fromOutside);

 private:
  struct Callbacks;
  struct Read;

  void begin(GdkDrop* drop);
  void read(const char* mimeType);
  void received(const std::string& mimeType, std::string_view data);
  bool allowed(GdkDrop* drop) const;

  std::string tileId_;
  const HostLog& log_;
  GObjectPtr<GtkEventController> target_;
  GdkDrop* drop_ = nullptr;  // the drop whose data `links_` holds; not owned
  GObjectPtr<GCancellable> reads_;
  int pendingReads_ = 0;
  std::vector<std::string> links_;
  std::vector<SignalConnection> connections_;
};

}  // namespace quill
