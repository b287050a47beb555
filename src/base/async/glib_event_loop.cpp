/*
 * Maps timers and posted work onto GLib sources at default priority. A timer object owns its
 * source through the id and removes it when destroyed, while posted work has no handle and keeps
 * its callback on the heap. Both run the callback under guardCallback, so an exception is logged
 * and does not unwind into GLib.
 */
#include "base/async/glib_event_loop.h"

#include <glib.h>

#include <algorithm>

#include "base/async/guarded_callback.h"

namespace quill {
namespace {

class GlibTimer final : public Timer {
 public:
  GlibTimer(Milliseconds delay, bool periodic, std::function<void()> callback)
      : periodic_(periodic), callback_(std::move(callback)) {
    // A delay of -5 becomes 0, and one above G_MAXUINT is capped, where a bare cast would wrap to
    // an unrelated value.
    const auto ms = static_cast<guint>(std::clamp<std::int64_t>(delay.count(), 0, G_MAXUINT));
    sourceId_ = g_timeout_add_full(G_PRIORITY_DEFAULT, ms, &GlibTimer::fire, this, nullptr);
  }
  ~GlibTimer() override { cancel(); }

  void cancel() override {
    if (sourceId_ != 0) g_source_remove(sourceId_);
    sourceId_ = 0;
  }
  bool isActive() const override { return sourceId_ != 0; }

 private:
  static gboolean fire(gpointer data) {
    auto* self = static_cast<GlibTimer*>(data);
    // Read before the callback runs, because self may be destroyed by it.
    const bool keep = self->periodic_;
    // GLib drops a one-shot source when fire returns, so the id is forgotten first: a cancel() or
    // destruction inside the callback then has nothing to remove.
    if (!keep) self->sourceId_ = 0;
    // A periodic timer that failed once still runs at its next time.
    guardCallback("Running a timer's work", [self] {
      // Copy first: the callback may destroy this timer.
      auto callback = self->callback_;
      callback();
    });
    return keep ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  }

  bool periodic_;
  std::function<void()> callback_;
  guint sourceId_ = 0;
};

}  // namespace

void GlibEventLoop::post(std::function<void()> callback) {
  // The destroy notify frees this copy, whether the source ran or was removed beforehand.
  auto* heapCallback = new std::function<void()>(std::move(callback));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        guardCallback("Running posted work", *static_cast<std::function<void()>*>(data));
        return G_SOURCE_REMOVE;
      },
      heapCallback, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

std::unique_ptr<Timer> GlibEventLoop::startTimer(Milliseconds delay,
                                                 std::function<void()> callback) {
  return std::make_unique<GlibTimer>(delay, false, std::move(callback));
}

std::unique_ptr<Timer> GlibEventLoop::startPeriodicTimer(Milliseconds interval,
                                                         std::function<void()> callback) {
  return std::make_unique<GlibTimer>(interval, true, std::move(callback));
}

std::int64_t GlibEventLoop::nowUs() const {
  return g_get_real_time();
}

}  // namespace quill
