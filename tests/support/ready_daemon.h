#pragma once

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <string>
#include <vector>

namespace quill::testing {

// A helper program of the test's own (a bus daemon, an X server) that prints one line when it
// is ready: its address or display number. Ended with the object.
class ReadyDaemon {
 public:
  explicit ReadyDaemon(std::vector<std::string> arguments) {
    std::vector<gchar*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    GError* error = nullptr;
    int output = -1;
    if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr,
                                  GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                              G_SPAWN_STDERR_TO_DEV_NULL),
                                  nullptr, nullptr, &pid_, nullptr, &output, nullptr, &error)) {
      ADD_FAILURE() << "cannot start " << arguments.front() << ": " << error->message;
      g_error_free(error);
      return;
    }
    GIOChannel* channel = g_io_channel_unix_new(output);
    g_io_channel_set_close_on_unref(channel, TRUE);
    gchar* line = nullptr;
    if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) == G_IO_STATUS_NORMAL)
      readyLine_ = g_strstrip(line);
    g_free(line);
    g_io_channel_unref(channel);
    if (readyLine_.empty()) ADD_FAILURE() << arguments.front() << " printed nothing";
  }
  ~ReadyDaemon() { stop(); }
  ReadyDaemon(const ReadyDaemon&) = delete;
  ReadyDaemon& operator=(const ReadyDaemon&) = delete;

  const std::string& readyLine() const { return readyLine_; }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    g_spawn_close_pid(pid_);
    pid_ = 0;
  }

 private:
  GPid pid_ = 0;
  std::string readyLine_;
};

}  // namespace quill::testing
