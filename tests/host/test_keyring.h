/*
 * Runs a private dbus-daemon for a test, points DBUS_SESSION_BUS_ADDRESS at it and, if asked,
 * starts gnome-keyring-daemon there. The order matters: the directory and bus configuration come
 * first, then the bus, the address, the shared connection and last the keyring, whose arrival is
 * polled over that connection. The destructor takes these down again and restores the earlier
 * address. The address and the shared connection belong to the whole process, so code that asks
 * for the session bus meanwhile gets this one.
 */
#pragma once

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/login_keyring.h"
#include "main_loop_wait.h"
#include "ready_daemon.h"

namespace quill::testing {

// A session bus of the test's own in a temporary directory, with the desktop's keyring daemon
// on it (unlocked with a test password), or without one. While it is up it is the process's
// session bus, so a LoginKeyring made then reaches it; nothing on it starts by activation.
class TestKeyring {
 public:
  static constexpr const char* kPassword = "test-keyring-password";

  explicit TestKeyring(bool withSecretService = true)
      : directory_(makeDirectory()),
        bus_({"dbus-daemon", "--nofork", "--print-address",
              "--config-file=" + writeBusConfig(directory_)}) {
    // Copied before g_setenv, which may invalidate the pointer g_getenv returned. Left empty when
    // the variable was not set, so that the destructor unsets it and does not leave an empty
    // address behind.
    if (const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS")) savedAddress_ = address;
    g_setenv("DBUS_SESSION_BUS_ADDRESS", bus_.readyLine().c_str(), true);
    GError* error = nullptr;
    // The process's session bus from here on; its going must not end the test program.
    connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    // After this return keyringPid_ is still 0 and connection_ null, so the destructor skips both
    // and only stops the bus, restores the address and removes the directory.
    if (!connection_) {
      ADD_FAILURE() << "cannot connect to the test bus: " << error->message;
      g_error_free(error);
      return;
    }
    g_dbus_connection_set_exit_on_close(connection_, FALSE);
    if (withSecretService) startKeyringDaemon();
  }
  ~TestKeyring() {
    // Zero means no daemon was started, and kill() with 0 would signal the test's own process
    // group. The wait reaps the child, which GLib was told not to do.
    if (keyringPid_ > 0) {
      ::kill(keyringPid_, SIGTERM);
      ::waitpid(keyringPid_, nullptr, 0);
      g_spawn_close_pid(keyringPid_);
    }
    if (connection_) {
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      // Held on, the closed connection would stay the session bus of the tests that follow.
      g_object_add_weak_pointer(G_OBJECT(connection_), reinterpret_cast<gpointer*>(&connection_));
      g_object_unref(connection_);
      // The weak pointer clears connection_ when the last reference goes, which may be later than
      // the unref above. The main loop runs meanwhile, because work still queued on it can hold a
      // reference.
      EXPECT_TRUE(iterateUntil([&] { return connection_ == nullptr; }, std::chrono::seconds(5)))
          << "something still holds the test bus's connection";
    }
    bus_.stop();
    if (savedAddress_) {
      g_setenv("DBUS_SESSION_BUS_ADDRESS", savedAddress_->c_str(), true);
    } else {
      g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    // With an error code remove_all does not throw on a file system error, which in a destructor
    // would end the program. The bus is stopped first, as its socket and configuration lie in this
    // directory.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  TestKeyring(const TestKeyring&) = delete;
  TestKeyring& operator=(const TestKeyring&) = delete;

  struct Item {
    std::map<std::string, std::string> attributes;
    std::string password;
  };
  // Every item of the app's kind in the keyring, read with libsecret itself.
  std::vector<Item> items() const {
    GError* error = nullptr;
    SecretService* service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr,
                                                      SECRET_SERVICE_NONE, nullptr, &error);
    std::vector<Item> found;
    if (!service) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return found;
    }
    // An empty attribute table narrows nothing, so the schema alone selects the items.
    GHashTable* none = g_hash_table_new(g_str_hash, g_str_equal);
    // Without SECRET_SEARCH_ALL only the first match would come back, and without
    // SECRET_SEARCH_LOAD_SECRETS the items would carry no password to compare.
    GList* list = secret_service_search_sync(
        service, LoginKeyring::schema(), none,
        SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
        nullptr, &error);
    g_hash_table_unref(none);
    // The test is marked as failed but goes on: the list is null after an error, so the loop is
    // skipped and the result is empty.
    if (error) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
    }
    for (GList* it = list; it; it = it->next) {
      Item item;
      GHashTable* attributes = secret_item_get_attributes(SECRET_ITEM(it->data));
      GHashTableIter iter;
      gpointer key, value;
      g_hash_table_iter_init(&iter, attributes);
      while (g_hash_table_iter_next(&iter, &key, &value))
        item.attributes[static_cast<const char*>(key)] = static_cast<const char*>(value);
      g_hash_table_unref(attributes);
      // An item without a loaded secret gives null here and keeps an empty password.
      if (SecretValue* secret = secret_item_get_secret(SECRET_ITEM(it->data))) {
        item.password = secret_value_get_text(secret);
        secret_value_unref(secret);
      }
      found.push_back(std::move(item));
    }
    g_list_free_full(list, g_object_unref);
    g_object_unref(service);
    return found;
  }

 private:
  static std::string makeDirectory() {
    gchar* path = g_dir_make_tmp("quill-keyring-XXXXXX", nullptr);
    std::string directory = path ? path : "";
    g_free(path);
    return directory;
  }
  // A session bus that starts nothing by activation.
  static std::string writeBusConfig(const std::string& directory) {
    const std::string path = directory + "/bus.conf";
    // No service directory is named, which leaves the bus nothing to activate. The temporary
    // stream is flushed and closed at the end of this statement, so the file is complete before
    // dbus-daemon reads it.
    std::ofstream(path) << "<busconfig><type>session</type><listen>unix:path=" << directory
                        << "/bus</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                           "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>";
    return path;
  }

  void startKeyringDaemon() {
    const std::string run = directory_ + "/run";
    g_mkdir_with_parents(run.c_str(), 0700);
    // This list replaces the inherited environment. Home, data and runtime directories all lie in
    // the temporary directory, so the daemon works on a keyring of its own and not on the user's.
    // The bus address is the line dbus-daemon printed when it was ready.
    std::vector<std::string> environment = {
        "HOME=" + directory_, "XDG_DATA_HOME=" + directory_ + "/data", "XDG_RUNTIME_DIR=" + run,
        "DBUS_SESSION_BUS_ADDRESS=" + bus_.readyLine(),
        std::string("PATH=") + (g_getenv("PATH") ? g_getenv("PATH") : "/usr/bin:/bin")};
    // These pointers refer into the strings of the vector above, which must therefore not change
    // or go before the spawn. The null at the end is how the array's length is known; argv below
    // is built the same way.
    std::vector<gchar*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = {"gnome-keyring-daemon", "--foreground",
                                          "--components=secrets", "--unlock"};
    std::vector<gchar*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int input = -1;
    GError* error = nullptr;
    // G_SPAWN_DO_NOT_REAP_CHILD keeps the process id valid until the destructor waits for it.
    if (!g_spawn_async_with_pipes(
            directory_.c_str(), argv.data(), envp.data(),
            GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                        G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
            nullptr, nullptr, &keyringPid_, &input, nullptr, nullptr, &error)) {
      ADD_FAILURE() << "cannot start gnome-keyring-daemon: " << error->message;
      g_error_free(error);
      return;
    }
    // The password goes without a newline, which would count as part of it. Closing the pipe
    // afterwards marks its end, for --unlock reads its input until then.
    const std::string password = kPassword;
    EXPECT_EQ(::write(input, password.data(), password.size()),
              static_cast<ssize_t>(password.size()));
    ::close(input);
    // The daemon takes its name some time after the spawn. Waiting for it here lets a test use the
    // keyring as soon as the constructor returns.
    EXPECT_TRUE(iterateUntil([&] { return nameHasOwner("org.freedesktop.secrets"); }))
        << "the keyring daemon did not come onto the test bus";
  }

  // Asks the bus itself, so the question does not try to start the service. A failed call or one
  // longer than a second counts as no owner, and the caller's polling simply asks again.
  bool nameHasOwner(const char* name) const {
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
        1000, nullptr, nullptr);
    if (!reply) return false;
    // The format "b" writes a gboolean, which is an int; a C++ bool would be too small for it.
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
  }

  // Has to stand before bus_: members are initialised in this order, and the bus needs its
  // configuration file written into this directory.
  std::string directory_;
  ReadyDaemon bus_;
  GDBusConnection* connection_ = nullptr;
  GPid keyringPid_ = 0;
  std::optional<std::string> savedAddress_;
};

}  // namespace quill::testing
