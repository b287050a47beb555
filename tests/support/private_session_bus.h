#pragma once

#include <gio/gio.h>

#include <string>
#include <utility>
#include <vector>

namespace quill::testing {

// A session bus of the test's own. While it is up it is the session bus, and the display and
// the other buses' addresses are unset (so nothing starts a bus of its own); when it goes, all of
// them come back as they were, for the tests that run after it in the same binary.
class PrivateSessionBus {
 public:
  PrivateSessionBus() : bus_(g_test_dbus_new(G_TEST_DBUS_NONE)) {
    for (const char* name : kEnvironment) {
      if (const char* value = g_getenv(name)) saved_.emplace_back(name, value);
    }
    g_test_dbus_up(bus_);
  }
  ~PrivateSessionBus() {
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
    for (const auto& [name, value] : saved_) g_setenv(name.c_str(), value.c_str(), true);
  }
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  const char* address() const { return g_test_dbus_get_bus_address(bus_); }

 private:
  static constexpr const char* kEnvironment[] = {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                                                 "DBUS_SYSTEM_BUS_ADDRESS", "DBUS_STARTER_ADDRESS",
                                                 "DBUS_STARTER_BUS_TYPE"};
  GTestDBus* bus_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

}  // namespace quill::testing
