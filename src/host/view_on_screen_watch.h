#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>

#include "host/signal_connection.h"

namespace quill {

// Whether a widget can be seen: mapped, in a window that is not minimized. Calls `shown` when it
// comes back on screen.
class ViewOnScreenWatch {
 public:
  ViewOnScreenWatch(GtkWidget* widget, std::function<void()> shown);
  ViewOnScreenWatch(const ViewOnScreenWatch&) = delete;
  ViewOnScreenWatch& operator=(const ViewOnScreenWatch&) = delete;

  bool onScreen() const;

 private:
  void watchWindow();
  void windowStateChanged();

  GtkWidget* widget_;
  std::function<void()> shown_;
  // The window surface the widget was last mapped in, while it is.
  std::optional<SignalConnection> windowState_;
  bool wasOnScreen_ = false;
  SignalConnection mapped_;
  SignalConnection unmapped_;
};

}  // namespace quill
