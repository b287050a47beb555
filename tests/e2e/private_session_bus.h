#pragma once

#include <string>

#include "browser_process.h"
#include "ready_daemon.h"

namespace quill::testing {

// A session bus of the test's own, so that launches find each other on it and on nothing else.
class PrivateSessionBus {
 public:
  const std::string& address() const { return daemon_.readyLine(); }
  // For the browser and its launches: this bus, and no accessibility bus started on it.
  BrowserProcess::EnvironmentChanges environment() const {
    return {{"DBUS_SESSION_BUS_ADDRESS", address()}, {"GTK_A11Y", "none"}};
  }
  // This bus, on which the first program to ask starts the accessibility bus and its registry.
  BrowserProcess::EnvironmentChanges environmentWithAccessibility() const {
    return {{"DBUS_SESSION_BUS_ADDRESS", address()}};
  }

 private:
  // The daemon prints its address once it listens.
  ReadyDaemon daemon_{{"dbus-daemon", "--session", "--nofork", "--print-address"}};
};

}  // namespace quill::testing
