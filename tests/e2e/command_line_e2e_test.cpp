#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/utils/json.h"
#include "browser_process.h"
#include "core/browser/desktop_default_browser.h"
#include "core/config/app_info_config.h"
#include "core/config/session_store.h"
#include "main_loop_wait.h"
#include "private_session_bus.h"
#include "temp_home.h"
#include "test_http_server.h"
#include "xdotool.h"

namespace quill {
namespace {

using std::chrono::seconds;
using testing::BrowserProcess;
using testing::iterateUntil;
using testing::PrivateSessionBus;

// Sets a variable of this process's environment for the scope.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* previous = std::getenv(name_.c_str())) previous_ = previous;
    g_setenv(name_.c_str(), value.c_str(), TRUE);
  }
  ~ScopedVariable() {
    if (previous_) {
      g_setenv(name_.c_str(), previous_->c_str(), TRUE);
    } else {
      g_unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// The tiles of the saved session: URL and profile, in order.
using SavedTiles = std::vector<std::pair<std::string, std::int64_t>>;

SavedTiles savedTiles() {
  SavedTiles tiles;
  const Json session = Json::parse(testing::readTextFile(sessionPath()), nullptr, false);
  if (!session.is_object() || !session.contains("workspaces")) return tiles;
  for (const Json& tile : session["workspaces"][0]["tiles"])
    tiles.emplace_back(tile.value("url", ""), tile.value("profileId", std::int64_t{0}));
  return tiles;
}

// One step of the desktop's link associations, in a process of its own: GIO reads the user's
// directories once in a process, and this one has had other tests' homes. What the step
// printed; it fails the test when the step fails.
std::string desktopLinks(const std::vector<std::string>& arguments) {
  std::vector<char*> argv{const_cast<char*>(QUILL_DESKTOP_LINKS_HELPER)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  gchar* output = nullptr;
  gint waitStatus = 0;
  GError* error = nullptr;
  // Standard error goes to the test's; a launch's own output does not keep the step waiting.
  const bool ran =
      g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
                   arguments.front() == "open" ? nullptr : &output, nullptr, &waitStatus, &error);
  const std::string printed = output ? output : "";
  g_free(output);
  if (!ran) {
    ADD_FAILURE() << "cannot run the desktop links helper: " << error->message;
    g_clear_error(&error);
    return printed;
  }
  EXPECT_TRUE(WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0)
      << "desktop links helper " << arguments.front() << " failed";
  return printed;
}

class CommandLineEndToEndTest : public testing::TempHomeTest {
 protected:
  CommandLineEndToEndTest() {
    for (const char* path : {"/first", "/second", "/third", "/fourth", "/never", "/linked"}) {
      server.handle(path, [this, path](SoupServerMessage* message) {
        const char* agent = soup_message_headers_get_one(
            soup_server_message_get_request_headers(message), "User-Agent");
        // The diagnostic probe fetches pages too; only the web view sends this agent.
        if (agent && std::string(agent).find("Macintosh") != std::string::npos) ++pageLoads[path];
        testing::TestHttpServer::respond(message, 200, "<html><body>page</body></html>");
      });
    }
  }

  // A browser restored with one tile showing /first, in profile 1.
  std::unique_ptr<BrowserProcess> startBrowser(const BrowserProcess::EnvironmentChanges& env) {
    testing::writeTextFile(sessionPath(), R"({"workspaces": [{"tiles": [{"url": ")" +
                                              server.url("/first") + R"(", "profileId": 1}]}]})");
    auto browser = std::make_unique<BrowserProcess>(std::vector<std::string>{}, env);
    EXPECT_TRUE(browser->waitForWindow()) << browser->log();
    EXPECT_TRUE(iterateUntil([&] { return pageLoads["/first"] >= 1; }, seconds(30)))
        << browser->log();
    return browser;
  }

  // Runs a launch to its end; its exit status, or nothing when it did not end in time.
  static std::optional<int> launch(std::vector<std::string> arguments,
                                   const BrowserProcess::EnvironmentChanges& env,
                                   std::string* output = nullptr) {
    BrowserProcess process(std::move(arguments), env);
    const bool ended = process.waitForExit(seconds(20));
    if (output) *output = process.log();
    return ended ? process.exitStatus() : std::nullopt;
  }

  testing::TestHttpServer server;
  std::map<std::string, int> pageLoads;
};

TEST_F(CommandLineEndToEndTest, ASecondLaunchHandsItsUrlsToTheRunningBrowserOverTheSessionBus) {
  PrivateSessionBus bus;
  const BrowserProcess::EnvironmentChanges env = bus.environment();
  const auto browser = startBrowser(env);

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(launch({server.url("/second")}, env), 0);
  const auto took = std::chrono::steady_clock::now() - started;
  std::cout << "The second launch ended after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
  ASSERT_TRUE(iterateUntil(
      [&] {
        return pageLoads["/second"] >= 1 &&
               savedTiles() == SavedTiles{{server.url("/first"), 1}, {server.url("/second"), 1}};
      },
      seconds(30)))
      << browser->log();

  // After the tile the last launch made active, in the profile asked for by its label.
  EXPECT_EQ(launch({"--profile", "work", server.url("/third")}, env), 0);
  ASSERT_TRUE(iterateUntil(
      [&] {
        return pageLoads["/third"] >= 1 && savedTiles() == SavedTiles{{server.url("/first"), 1},
                                                                      {server.url("/second"), 1},
                                                                      {server.url("/third"), 2}};
      },
      seconds(30)))
      << browser->log();

  // Refusals are told to the launch that asked, not the running browser.
  struct Refusal {
    std::vector<std::string> arguments;
    int exitStatus;
    std::string message;
  } refusals[] = {
      {{"--profile", "9", server.url("/never")}, 2, "Unknown profile \"9\""},
      {{"mailto:someone@example.org"}, 1, "Not opened: \"mailto:someone@example.org\""},
  };
  for (const Refusal& refusal : refusals) {
    std::string output;
    EXPECT_EQ(launch(refusal.arguments, env, &output), refusal.exitStatus) << output;
    EXPECT_NE(output.find(refusal.message), std::string::npos) << output;
  }
  // A launch after them: the refused ones opened nothing before it.
  EXPECT_EQ(launch({server.url("/fourth")}, env), 0);
  ASSERT_TRUE(iterateUntil(
      [&] {
        return savedTiles() == SavedTiles{{server.url("/first"), 1},
                                          {server.url("/second"), 1},
                                          {server.url("/third"), 2},
                                          {server.url("/fourth"), 2}};
      },
      seconds(30)))
      << browser->log();
  EXPECT_EQ(pageLoads["/never"], 0);
  EXPECT_TRUE(browser->running());
  ASSERT_TRUE(browser->terminate());
  EXPECT_TRUE(browser->exitedCleanly()) << browser->log();
}

// The store directories of the profiles' website data.
std::set<std::string> profileStores() {
  std::set<std::string> stores;
  std::error_code error;
  const std::string root = std::string(std::getenv("XDG_DATA_HOME")) + "/quill-browser/profiles";
  for (const auto& entry : std::filesystem::directory_iterator(root, error))
    stores.insert(entry.path().filename().string());
  return stores;
}

TEST_F(CommandLineEndToEndTest, PrivateOpensAPrivateProfileWhoseTileIsNeitherSavedNorStored) {
  PrivateSessionBus bus;
  const BrowserProcess::EnvironmentChanges env = bus.environment();
  const auto browser = startBrowser(env);
  const std::set<std::string> storesBefore = profileStores();

  EXPECT_EQ(launch({"--private", server.url("/second")}, env), 0);
  ASSERT_TRUE(iterateUntil([&] { return pageLoads["/second"] >= 1; }, seconds(30)))
      << browser->log();
  const Json settings = Json::parse(testing::readTextFile(tempHome.settingsPath()), nullptr, false);
  ASSERT_TRUE(settings.is_object());
  ASSERT_EQ(settings["profiles"].size(), 3u) << settings.dump();
  EXPECT_EQ(settings["profiles"][2].value("private", false), true) << settings.dump();

  // A kept tile opened after it: the session saved with both open holds only the kept ones.
  EXPECT_EQ(launch({"--profile", "1", server.url("/third")}, env), 0);
  ASSERT_TRUE(iterateUntil(
      [&] {
        return savedTiles() == SavedTiles{{server.url("/first"), 1}, {server.url("/third"), 1}};
      },
      seconds(30)))
      << browser->log();
  EXPECT_EQ(profileStores(), storesBefore) << "the private profile has no store on disk";
  ASSERT_TRUE(browser->terminate());
  EXPECT_TRUE(browser->exitedCleanly()) << browser->log();
  EXPECT_EQ(savedTiles(), (SavedTiles{{server.url("/first"), 1}, {server.url("/third"), 1}}));
}

TEST_F(CommandLineEndToEndTest, FiveHundredAddressesFromOutsideOpenOnlyWhereTilesAreFree) {
  PrivateSessionBus bus;
  const BrowserProcess::EnvironmentChanges env = bus.environment();
  const auto browser = startBrowser(env);

  std::vector<std::string> urls;
  for (int i = 0; i < 500; ++i) urls.push_back(server.url("/second?" + std::to_string(i)));
  EXPECT_EQ(launch(urls, env), 0);
  // The user's tile stays; the three free places of the four take the first three.
  const SavedTiles expected{{server.url("/first"), 1},
                            {server.url("/second?0"), 1},
                            {server.url("/second?1"), 1},
                            {server.url("/second?2"), 1}};
  ASSERT_TRUE(iterateUntil(
      [&] {
        return savedTiles() == expected &&
               browser->log().find("refused 497 of 500 addresses") != std::string::npos;
      },
      seconds(30)))
      << browser->log();
  EXPECT_EQ(pageLoads["/second"], 3);
  ASSERT_TRUE(browser->terminate());
  EXPECT_TRUE(browser->exitedCleanly()) << browser->log();
}

TEST_F(CommandLineEndToEndTest, WithoutASessionBusASecondLaunchRefusesAndSaysWhatItNeeds) {
  const BrowserProcess::EnvironmentChanges env{
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + tempHome.home() + "/no-bus"}};
  const auto browser = startBrowser(env);
  std::string output;
  EXPECT_EQ(launch({server.url("/second")}, env, &output), 1);
  EXPECT_NE(output.find("Quill Browser is already running with the settings in " + tempHome.home() +
                        "/.config/com.larkspire.quillbrowser."),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("needs a session bus"), std::string::npos) << output;
  EXPECT_EQ(pageLoads["/second"], 0);
  EXPECT_TRUE(browser->running());
}

TEST_F(CommandLineEndToEndTest, ADeviceOnTheCommandLineIsRefusedAndOpensNoTile) {
  const BrowserProcess::EnvironmentChanges env{
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + tempHome.home() + "/no-bus"}};
  BrowserProcess browser({"/dev/zero", server.url("/second")}, env);
  ASSERT_TRUE(browser.waitForWindow()) << browser.log();
  ASSERT_TRUE(iterateUntil(
      [&] {
        return pageLoads["/second"] >= 1 && savedTiles() == SavedTiles{{server.url("/second"), 1}};
      },
      seconds(30)))
      << browser.log();
  const std::string refusal =
      "Not opened: \"/dev/zero\" is a character device; Quill Browser opens regular files and "
      "directories.";
  // Once on standard error, once in the log.
  const auto first = browser.log().find(refusal);
  ASSERT_NE(first, std::string::npos) << browser.log();
  EXPECT_NE(browser.log().find(refusal, first + 1), std::string::npos) << browser.log();
  ASSERT_TRUE(browser.terminate());
  EXPECT_TRUE(browser.exitedCleanly()) << browser.log();
}

// Started from the desktop, nobody reads standard error: a window says it too.
TEST_F(CommandLineEndToEndTest, ASettingsDirectoryThatCannotBeWrittenStopsTheStartWithAMessage) {
  const std::string directory = tempHome.home() + "/.config/com.larkspire.quillbrowser";
  testing::writeTextFile(directory, "a file where the settings directory should be");
  BrowserProcess browser({server.url("/first")}, {{"DBUS_SESSION_BUS_ADDRESS",
                                                   "unix:path=" + tempHome.home() + "/no-bus"}});
  ASSERT_TRUE(iterateUntil(
      [] {
        return testing::xdotool(
            {"search", "--name", "^Quill Browser cannot start$", "windowactivate", "--sync"});
      },
      seconds(30)))
      << browser.log();
  const std::string message = "Quill Browser cannot write its settings in " + directory +
                              ": a file stands where a folder should be.";
  EXPECT_TRUE(
      iterateUntil([&] { return browser.log().find(message) != std::string::npos; }, seconds(20)))
      << browser.log();
  // The window manager reports the window active a moment before it has the keyboard focus; a
  // key pressed in between reaches no window, as it would for a user.
  ASSERT_TRUE(iterateUntil(
      [&] {
        return testing::xdotool({"key", "Escape"}) && browser.waitForExit(seconds(1));
      },
      seconds(20)))
      << browser.log();
  EXPECT_EQ(browser.exitStatus(), 1) << browser.log();
  EXPECT_EQ(pageLoads["/first"], 0);
  EXPECT_EQ(testing::readTextFile(directory), "a file where the settings directory should be");
}

TEST_F(CommandLineEndToEndTest, HelpAndVersionNeedNoDisplay) {
  const BrowserProcess::EnvironmentChanges noDesktop{
      {"DISPLAY", std::nullopt},
      {"WAYLAND_DISPLAY", std::nullopt},
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + tempHome.home() + "/no-bus"}};
  std::string help;
  EXPECT_EQ(launch({"--help"}, noDesktop, &help), 0) << help;
  for (const char* part : {"[URL…]", "--profile=PROFILE", "--version", "one window"})
    EXPECT_NE(help.find(part), std::string::npos) << part << " in:\n" << help;
  std::string version;
  EXPECT_EQ(launch({"--version"}, noDesktop, &version), 0) << version;
  EXPECT_EQ(version, "Quill Browser " + loadAppInfoConfig().get().version + "\n");
}

// What xdg-open does on a desktop whose default browser is Quill: GIO finds the desktop entry
// for https links in the user's associations and runs its command with the URL.
TEST_F(CommandLineEndToEndTest, ALinkOpenedThroughTheDesktopLandsInTheRunningBrowser) {
  PrivateSessionBus bus;
  // The entry as installed, running the program of this build.
  std::ifstream installed(QUILL_DESKTOP_ENTRY);
  std::string entry((std::istreambuf_iterator<char>(installed)), {});
  for (const char* key : {"Exec=quill-browser", "TryExec=quill-browser"}) {
    const auto at = entry.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    entry.replace(
        at, std::string(key).size(),
        std::string(key).substr(0, std::string(key).find('=') + 1) + QUILL_BROWSER_BINARY);
  }
  testing::writeTextFile(
      tempHome.home() + "/.local/share/applications/" + DesktopDefaultBrowser::kDesktopEntryId,
      entry);
  const auto browser = startBrowser(bus.environment());
  // The desktop's side, and the launch it starts, see the user's entries and the private bus
  // only: an installed copy of the program must not count as the default already.
  const ScopedVariable systemEntries("XDG_DATA_DIRS", tempHome.home() + "/no-system-entries");
  const ScopedVariable sessionBus("DBUS_SESSION_BUS_ADDRESS", bus.address());

  ASSERT_EQ(desktopLinks({"status"}), "notDefault\n");
  ASSERT_EQ(desktopLinks({"make-default"}), "");
  EXPECT_EQ(desktopLinks({"status"}), "isDefault\n");
  const std::string associations =
      testing::readTextFile(tempHome.home() + "/.config/mimeapps.list");
  for (const char* type : DesktopDefaultBrowser::kContentTypes)
    EXPECT_NE(associations.find(std::string(type) + "=com.larkspire.quillbrowser.desktop"),
              std::string::npos)
        << associations;

  // The launch the desktop starts finds the running browser on the session bus.
  ASSERT_EQ(desktopLinks({"open", server.url("/linked")}), "");
  ASSERT_TRUE(iterateUntil(
      [&] {
        return pageLoads["/linked"] >= 1 &&
               savedTiles() == SavedTiles{{server.url("/first"), 1}, {server.url("/linked"), 1}};
      },
      seconds(30)))
      << browser->log();
}

}  // namespace
}  // namespace quill
