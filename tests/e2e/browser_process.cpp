/*
 * Starts a program with its output piped back and follows it through GLib sources on the main
 * loop. Log watches append what it prints to `log_`, and a child watch records its wait status and
 * sets `exited_`. These fields change only while the main loop runs, so the waiting methods
 * iterate it until their condition holds. The address field queries parse the log text collected
 * so far.
 */
#include "browser_process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>

#include "main_loop_wait.h"
#include "xdotool.h"

namespace quill::testing {

using std::chrono::seconds;

BrowserProcess::BrowserProcess(std::vector<std::string> arguments,
                               const EnvironmentChanges& environment, std::string program) {
  // The array borrows the strings' own buffers; both are by-value parameters, so they outlive the
  // spawn.
  std::vector<gchar*> argv{program.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The program then logs where each tile's address field is, for clicks to aim at.
  gchar** variables = g_environ_setenv(g_get_environ(), "QUILL_LOG_LAYOUT", "1", TRUE);
  // Applied after `QUILL_LOG_LAYOUT`, so a caller can override or remove that too.
  for (const auto& [name, value] : environment) {
    variables = value ? g_environ_setenv(variables, name.c_str(), value->c_str(), TRUE)
                      : g_environ_unsetenv(variables, name.c_str());
  }
  GError* error = nullptr;
  int output = -1;
  int errors = -1;
  // Without `G_SPAWN_DO_NOT_REAP_CHILD` GLib would reap the child itself, leaving the child watch
  // no status to collect.
  const gboolean spawned =
      g_spawn_async_with_pipes(nullptr, argv.data(), variables, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                               nullptr, &pid_, nullptr, &output, &errors, &error);
  g_strfreev(variables);
  if (!spawned) {
    ADD_FAILURE() << "cannot start " << program << ": " << error->message;
    g_error_free(error);
    // Counts as ended, so waits return at once and the destructor sends no signal. `waitStatus_`
    // stays -1, which is no normal exit, so `exitStatus()` gives nothing.
    exited_ = true;
    return;
  }
  // Both streams, read as they come so a full pipe never blocks the program.
  for (int fd : {output, errors}) {
    GIOChannel* channel = g_io_channel_unix_new(fd);
    g_io_channel_set_close_on_unref(channel, TRUE);
    // No encoding means raw bytes: output that is not valid UTF-8 does not stop the reading.
    g_io_channel_set_encoding(channel, nullptr, nullptr);
    g_io_channel_set_flags(channel, G_IO_FLAG_NONBLOCK, nullptr);
    g_io_add_watch_full(channel, G_PRIORITY_DEFAULT, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
                        &BrowserProcess::readLog, this, nullptr);
    logChannels_.push_back(channel);
  }
  g_child_watch_add(
      pid_,
      [](GPid pid, gint status, gpointer data) {
        auto* self = static_cast<BrowserProcess*>(data);
        self->waitStatus_ = status;
        self->exited_ = true;
        g_spawn_close_pid(pid);
      },
      this);
}

BrowserProcess::~BrowserProcess() {
  if (!exited_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    // The child watch has to run before it is removed below, or the killed child would stay a
    // zombie.
    iterateUntil([this] { return exited_; }, seconds(10));
  }
  // The log watches and the child watch all point here.
  while (g_source_remove_by_user_data(this)) {
  }
  for (GIOChannel* channel : logChannels_) g_io_channel_unref(channel);
}

bool BrowserProcess::waitForWindow() {
  return iterateUntil(
      [] {
        // The `$` ties the match to the end of the title, so "Quill Browser cannot start" does not
        // count.
        return xdotool({"search", "--name", "Quill Browser$", "windowactivate", "--sync"});
      },
      seconds(30));
}

bool BrowserProcess::waitForExit(std::chrono::milliseconds timeout) {
  // The output that came before the exit is read too.
  return iterateUntil([this] { return exited_; }, timeout) &&
         iterateUntil([] { return !g_main_context_pending(nullptr); }, seconds(5));
}

bool BrowserProcess::terminate() {
  ::kill(pid_, SIGTERM);
  // True for any ending, a signal's included; `exitedCleanly()` tells them apart.
  return iterateUntil([this] { return exited_; }, seconds(20));
}

std::optional<int> BrowserProcess::exitStatus() const {
  if (!exited_ || !WIFEXITED(waitStatus_)) return std::nullopt;
  return WEXITSTATUS(waitStatus_);
}

std::string BrowserProcess::howItEnded() const {
  if (!exited_) return "still running";
  if (WIFEXITED(waitStatus_)) return "exited with " + std::to_string(WEXITSTATUS(waitStatus_));
  if (WIFSIGNALED(waitStatus_))
    return std::string("ended by ") + strsignal(WTERMSIG(waitStatus_)) +
           (WCOREDUMP(waitStatus_) ? " (core dumped)" : "");
  return "ended with status " + std::to_string(waitStatus_);
}

std::optional<std::pair<int, int>> BrowserProcess::addressFieldCentre() const {
  const std::string marker = " address field at ";
  // The last entry counts. For "300,10 size 401x30" the result is 300 + 200 and 10 + 15, so (500,
  // 25).
  const auto at = log_.rfind(marker);
  int x = 0, y = 0, width = 0, height = 0;
  // A line still being written is not read.
  if (at == std::string::npos || log_.find('\n', at) == std::string::npos ||
      std::sscanf(log_.c_str() + at + marker.size(), "%d,%d size %dx%d", &x, &y, &width, &height) !=
          4)
    return std::nullopt;
  return std::pair{x + width / 2, y + height / 2};
}

std::optional<std::pair<int, int>> BrowserProcess::topLeftAddressFieldCentre() const {
  const std::string marker = " address field at ";
  std::map<std::string, std::tuple<int, int, int, int>> places;
  // Scans forward, so a tile's later entry replaces its earlier one. The 14 is the length of
  // "[Layout] tile "; what stands between it and the marker is the key. A marker beyond the line's
  // end belongs to another line.
  for (auto at = log_.find("[Layout] tile "); at != std::string::npos;
       at = log_.find("[Layout] tile ", at + 1)) {
    const auto lineEnd = log_.find('\n', at);
    const auto field = log_.find(marker, at);
    if (lineEnd == std::string::npos || field == std::string::npos || field > lineEnd) continue;
    const std::string tile = log_.substr(at + 14, field - at - 14);
    int x = 0, y = 0, width = 0, height = 0;
    if (std::sscanf(log_.c_str() + field + marker.size(), "%d,%d size %dx%d", &x, &y, &width,
                    &height) == 4)
      places[tile] = {y, x, width, height};
  }
  if (places.empty()) return std::nullopt;
  // Compares y first, then x: of fields at (600, 10), (5, 10) and (0, 400), the one at (5, 10)
  // wins.
  auto first = std::min_element(places.begin(), places.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<0>(a.second), std::get<1>(a.second)) <
           std::tie(std::get<0>(b.second), std::get<1>(b.second));
  });
  const auto [y, x, width, height] = first->second;
  return std::pair{x + width / 2, y + height / 2};
}

gboolean BrowserProcess::readLog(GIOChannel* channel, GIOCondition, gpointer data) {
  auto* self = static_cast<BrowserProcess*>(data);
  char buffer[4096];
  gsize read = 0;
  GIOStatus status;
  while ((status = g_io_channel_read_chars(channel, buffer, sizeof buffer, &read, nullptr)) ==
         G_IO_STATUS_NORMAL)
    self->log_.append(buffer, read);
  // At end of file or on an error the watch must go: a closed pipe stays ready, so it would fire
  // endlessly and `waitForExit()` would never see the loop idle.
  return status == G_IO_STATUS_AGAIN ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

}  // namespace quill::testing
