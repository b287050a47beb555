#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace quill::testing {

// Iterates the default GLib main context until the condition holds or the deadline passes.
// Never sleeps: each iteration blocks only until the next event source is ready.
inline bool iterateUntil(const std::function<bool()>& condition,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  const gint64 deadline = g_get_monotonic_time() + timeout.count() * 1000;
  // A periodic wake-up so that the deadline is noticed even when nothing else happens.
  const guint wakeUp = g_timeout_add(
      50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool met = condition();
  while (!met && g_get_monotonic_time() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
    met = condition();
  }
  g_source_remove(wakeUp);
  return met;
}

}  // namespace quill::testing
