#include "host/display_loss_watch.h"

#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>
#include <unistd.h>

#include <utility>

#include "base/async/guarded_callback.h"
#include "base/utils/debug_log.h"

namespace quill {
namespace {

// Xlib calls this first and then the display's exit handler; ending the process is left to that
// handler, which is ours.
int reportNothingAndReturn(Display*) {
  return 0;
}

// Once the connection is lost, the toolkit's calls while the program ends keep failing.
void ignoreLostConnection(Display*, void*) {}

}  // namespace

DisplayLossWatch::DisplayLossWatch(const Glib::RefPtr<Gdk::Display>& display,
                                   std::function<void()> onLost)
    : display_(display), onLost_(std::move(onLost)) {
  closed_ = display_->signal_closed().connect(
      [this](bool) { guardCallback("Noting that the display went away", [this] { lost(); }); });
  if (GDK_IS_X11_DISPLAY(display_->gobj())) watchX11Connection();
}

DisplayLossWatch::~DisplayLossWatch() {
  stopTelling();
  {
    const std::lock_guard lock(endMutex_);
    ending_ = true;
  }
  endReached_.notify_all();
  if (deadline_.joinable()) deadline_.join();
  if (GDK_IS_X11_DISPLAY(display_->gobj()))
    XSetIOErrorExitHandler(gdk_x11_display_get_xdisplay(display_->gobj()),
                           told_ ? &ignoreLostConnection : nullptr, nullptr);
}

void DisplayLossWatch::stopTelling() {
  closed_.disconnect();
  if (lostSource_) g_source_remove(lostSource_);
  lostSource_ = 0;
  onLost_ = [] {};
}

void DisplayLossWatch::watchX11Connection() {
  // After these, Xlib returns from the failed call instead of exiting, and most later calls on
  // the broken connection fail quietly: the program runs on while its files are saved.
  XSetIOErrorHandler(&reportNothingAndReturn);
  XSetIOErrorExitHandler(
      gdk_x11_display_get_xdisplay(display_->gobj()),
      [](Display*, void* data) {
        guardCallback("Noting that the display went away",
                      [data] { static_cast<DisplayLossWatch*>(data)->lost(); });
      },
      this);
}

void DisplayLossWatch::lost() {
  if (told_) return;
  told_ = true;
  // Before the next frame: drawing and focus changes on a lost display can wait forever for an
  // answer from the server.
  lostSource_ = g_idle_add_full(G_PRIORITY_HIGH,
                                guardedCallback<"Saving and quitting after the display went away",
                                                &DisplayLossWatch::tellLost>,
                                this, nullptr);
  // After the saving is on its way, which a deadline that cannot start must not keep back.
  startDeadline();
}

gboolean DisplayLossWatch::tellLost(gpointer data) {
  auto* self = static_cast<DisplayLossWatch*>(data);
  self->lostSource_ = 0;
  debugLog("[Display] The display went away: saving, then quitting");
  self->onLost_();
  return G_SOURCE_REMOVE;
}

void DisplayLossWatch::startDeadline() {
  deadline_ = std::thread([this] {
    std::unique_lock lock(endMutex_);
    if (endReached_.wait_for(lock, kDeadlineToEnd, [this] { return ending_; })) return;
    // Only what is safe while the main thread may hold any lock: no allocation, no stdio.
    constexpr char message[] =
        "Quill Browser: the display went away and saving did not finish in time; quitting.\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(1);
  });
}

}  // namespace quill
