#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <string>

#include "browser_process.h"

namespace quill::testing {

// A session bus of the test's own, so that launches find each other on it and on nothing else.
class PrivateSessionBus {
 public:
  PrivateSessionBus() {
    gchar* argv[] = {const_cast<gchar*>("dbus-daemon"), const_cast<gchar*>("--session"),
                     const_cast<gchar*>("--nofork"), const_cast<gchar*>("--print-address"),
                     nullptr};
    GError* error = nullptr;
    int output = -1;
    if (!g_spawn_async_with_pipes(nullptr, argv, nullptr,
                                  GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
                                  nullptr, nullptr, &pid_, nullptr, &output, nullptr, &error)) {
      ADD_FAILURE() << "cannot start dbus-daemon: " << error->message;
      g_error_free(error);
      return;
    }
    // The daemon prints its address once it listens.
    GIOChannel* channel = g_io_channel_unix_new(output);
    g_io_channel_set_close_on_unref(channel, TRUE);
    gchar* line = nullptr;
    if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) == G_IO_STATUS_NORMAL)
      address_ = g_strstrip(line);
    g_free(line);
    g_io_channel_unref(channel);
    if (address_.empty()) ADD_FAILURE() << "dbus-daemon printed no address";
  }
  ~PrivateSessionBus() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  const std::string& address() const { return address_; }
  // For the browser and its launches: this bus, and no accessibility bus started on it.
  BrowserProcess::EnvironmentChanges environment() const {
    return {{"DBUS_SESSION_BUS_ADDRESS", address_}, {"GTK_A11Y", "none"}};
  }

 private:
  GPid pid_ = 0;
  std::string address_;
};

}  // namespace quill::testing
