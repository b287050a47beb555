/*
 * Turns the three signals into main loop sources that call exitRequested_. Each source holds a
 * pointer to its entry in watches_, which names the owner and the signal.
 */
#include "core/lifecycle/exit_signals.h"

#include <glib-unix.h>

#include <csignal>

#include "base/async/guarded_callback.h"

namespace quill {
namespace {

bool ignoredSinceLaunch(int signal) {
  struct sigaction action {};
  // With a null new action, sigaction only reports the current one and changes nothing.
  return ::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace

ExitSignals::ExitSignals(std::function<void(int signal)> exitRequested)
    : exitRequested_(std::move(exitRequested)) {
  // Reserved first: the sources point into the vector.
  watches_.reserve(3);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    if (ignoredSinceLaunch(signal)) continue;
    watches_.push_back({this, signal});
    sources_.push_back(g_unix_signal_add(
        signal,
        [](gpointer data) -> gboolean {
          const auto* watch = static_cast<const Watch*>(data);
          guardCallback("Quitting on a signal",
                        [watch] { watch->owner->exitRequested_(watch->signal); });
          // Keeps the source installed, so a repeated signal is reported too.
          return G_SOURCE_CONTINUE;
        },
        &watches_.back()));
  }
}

ExitSignals::~ExitSignals() {
  // The sources point into watches_ and must not outlive it.
  for (guint source : sources_) g_source_remove(source);
}

}  // namespace quill
