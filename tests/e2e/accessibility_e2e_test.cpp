/*
 * Starts the whole browser on a private session bus and reads its accessibility tree as a screen
 * reader would, then operates the page and the program's controls. A helper process prints the
 * tree as lines of text; these are parsed into a flat list in which depth alone tells who contains
 * whom, and the checks cut subtrees out of that list by role and name. The tree changes while the
 * browser runs, so the test polls with fresh readings until what it expects appears, and later
 * checks use the last reading taken.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "browser_process.h"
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
using testing::xdotool;

// The label wraps the input, which gives the entry its accessible name. The button's fetch makes a
// press visible to the test as a request for "/sent".
constexpr const char* kFormPage =
    "<html><head><title>Form page</title></head><body><h1>Greeting</h1>"
    "<form><label>Your name <input type=text></label>"
    "<button type=button onclick=\"fetch('/sent')\">Send</button></form>"
    "</body></html>";

// One line of the helper's output. Nodes stay in the order printed, each parent directly before
// its descendants, and subtree() depends on that order.
struct AccessibleNode {
  int depth = 0;
  std::string role;
  std::string name;
  std::string description;
  std::string states;
};

// Runs the reader's helper on the bus of `environment`: its output, or nothing when it failed.
std::optional<std::string> runHelper(const BrowserProcess::EnvironmentChanges& environment,
                                     std::vector<std::string> arguments) {
  // g_get_environ() returns a copy, so the changes reach the helper and not the test's own
  // environment. The setenv and unsetenv calls may move the array, hence the assignment back each
  // time. An entry without a value removes the variable.
  gchar** envp = g_get_environ();
  for (const auto& [name, value] : environment)
    envp = value ? g_environ_setenv(envp, name.c_str(), value->c_str(), TRUE)
                 : g_environ_unsetenv(envp, name.c_str());
  std::string program = QUILL_ACCESSIBILITY_TREE_HELPER;
  // argv only points into `program` and `arguments`, so both must stay alive and unchanged until
  // the spawn returns.
  std::vector<gchar*> argv{program.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  gchar* output = nullptr;
  gint status = -1;
  // Blocks until the helper exits. Only its standard output is captured; its error messages are
  // dropped.
  const bool ran = g_spawn_sync(nullptr, argv.data(), envp, G_SPAWN_STDERR_TO_DEV_NULL, nullptr,
                                nullptr, &output, nullptr, &status, nullptr);
  g_strfreev(envp);
  std::optional<std::string> result;
  // A helper that started but exited with a non-zero status counts as failed, as when "press"
  // finds no such button.
  if (ran && g_spawn_check_wait_status(status, nullptr)) result = output ? output : "";
  g_free(output);
  return result;
}

// The desktop's tree, read by a program of its own on the bus of `environment`.
std::vector<AccessibleNode> readTree(const BrowserProcess::EnvironmentChanges& environment) {
  // A failed run gives an empty list, which a polling caller takes as "not there yet" and tries
  // again.
  const std::optional<std::string> output = runHelper(environment, {});
  std::vector<AccessibleNode> nodes;
  if (output) {
    std::istringstream lines(*output);
    std::string line;
    while (std::getline(lines, line)) {
      std::vector<std::string> fields;
      std::istringstream parts(line);
      std::string field;
      while (std::getline(parts, field, '\t')) fields.push_back(field);
      // getline yields no field after a last tab: "3\tpanel\t\t\t" splits into four fields, not
      // five. Padding to five keeps the indexing below valid when a node has no states.
      fields.resize(5);
      nodes.push_back({std::atoi(fields[0].c_str()), fields[1], fields[2], fields[3], fields[4]});
    }
  }
  return nodes;
}

// The node that matches and everything below it.
std::vector<AccessibleNode> subtree(const std::vector<AccessibleNode>& nodes,
                                    const std::string& role, const std::string& name) {
  // Only the first match counts, and both role and name must be equal in full. With depths 1, 2,
  // 3, 2, 1 and a match at index 1, `end` stops at index 3, the next node of depth 2, so indexes 1
  // and 2 are returned.
  for (std::size_t at = 0; at < nodes.size(); ++at) {
    if (nodes[at].role != role || nodes[at].name != name) continue;
    std::size_t end = at + 1;
    while (end < nodes.size() && nodes[end].depth > nodes[at].depth) ++end;
    return {nodes.begin() + static_cast<long>(at), nodes.begin() + static_cast<long>(end)};
  }
  return {};
}

// The root of `nodes` is searched too, as a subtree begins with its own matching node.
bool has(const std::vector<AccessibleNode>& nodes, const std::string& role,
         const std::string& name) {
  return !subtree(nodes, role, name).empty();
}

std::string namesOf(const std::vector<AccessibleNode>& nodes, const std::string& role) {
  std::string names;
  for (const AccessibleNode& node : nodes)
    if (node.role == role && !node.name.empty()) names += node.name + "\n";
  return names;
}

class AccessibilityEndToEndTest : public testing::TempHomeTest {
 protected:
  // The session file has to exist before the browser starts, as its one tile is what makes the
  // program open the form page.
  AccessibilityEndToEndTest() {
    server.handle("/form", [](SoupServerMessage* message) {
      testing::TestHttpServer::respond(message, 200, kFormPage);
    });
    server.handle("/sent", [](SoupServerMessage* message) {
      testing::TestHttpServer::respond(message, 200, "");
    });
    testing::writeTextFile(sessionPath(), R"({"workspaces": [{"tiles": [{"url": ")" +
                                              server.url("/form") + R"("}]}]})");
  }

  testing::TestHttpServer server;
};

TEST_F(AccessibilityEndToEndTest,
       AScreenReaderReadsAndOperatesThePageAndReadsEveryControlByItsName) {
  PrivateSessionBus bus;
  // The browser and each helper run get these same changes; on different buses the helper would
  // not find the browser.
  const BrowserProcess::EnvironmentChanges environment = bus.environmentWithAccessibility();
  BrowserProcess browser({}, environment);
  ASSERT_TRUE(browser.waitForWindow());
  const std::string loaded = "Navigation event: finish " + server.url("/form");
  ASSERT_TRUE(
      iterateUntil([&] { return browser.log().find(loaded) != std::string::npos; }, seconds(30)))
      << browser.log();

  // The page's own tree: its document with the heading and the form's entry and button.
  std::vector<AccessibleNode> tree;
  // Declared outside the poll so that the reading that satisfied it remains for the checks that
  // follow.
  std::vector<AccessibleNode> document;
  ASSERT_TRUE(iterateUntil(
      [&] {
        tree = readTree(environment);
        // The page's content is looked up under an application of its own, "Quill Browser pages",
        // while the program's controls are under "quill-browser".
        document = subtree(subtree(tree, "application", "Quill Browser pages"), "document web",
                           "Form page");
        // The tile takes its name from the page's title when the app hears of it.
        return has(document, "entry", "Your name") && has(document, "push button", "Send") &&
               has(tree, "panel", "Form page, profile Personal");
      },
      seconds(30)))
      << browser.log();
  EXPECT_TRUE(has(document, "heading", "Greeting"));
  // Operated as a reader's user would: the page's own button, pressed through its tree.
  EXPECT_TRUE(runHelper(environment, {"press", "Send"}));
  EXPECT_TRUE(iterateUntil([&] { return server.requestCount("/sent") == 1; }, seconds(20)));

  // Taken from the reading made before the button was pressed; no new one is needed for the
  // program's own controls.
  const std::vector<AccessibleNode> program = subtree(tree, "application", "quill-browser");
  ASSERT_FALSE(program.empty());
  for (const char* name : {"New tile", "Change layout", "Settings", "Help"})
    EXPECT_TRUE(has(program, "push button", name)) << name;
  const std::vector<AccessibleNode> tile = subtree(program, "panel", "Form page, profile Personal");
  ASSERT_FALSE(tile.empty()) << "the tile is a group named after its page and profile:\n"
                             << namesOf(program, "panel");
  // The front node is the tile's panel itself. States are one comma-separated string, so a plain
  // search is enough.
  EXPECT_NE(tile.front().states.find("selected"), std::string::npos) << "the active tile";
  for (const char* name : {"Back", "Refresh", "Close tile"})
    EXPECT_TRUE(has(tile, "push button", name)) << name;
  EXPECT_TRUE(has(tile, "text", "Address"));
  EXPECT_TRUE(has(tile, "panel", "Move tile"));
  // Either name would mean that a reader hears a widget's type or a bare symbol instead of what
  // the control does.
  for (const AccessibleNode& node : program) {
    EXPECT_NE(node.name, "GtkImage") << node.role;
    EXPECT_NE(node.name, "⠿") << node.role;
  }

  // Tab through the page's entry and button and past its end: the focus stays in the tile.
  ASSERT_TRUE(xdotool({"key", "Tab", "Tab", "Tab"}));
  std::vector<AccessibleNode> focusedTile;
  EXPECT_TRUE(iterateUntil(
      [&] {
        // Read anew on each try, since the focus moves some time after the keys are sent.
        focusedTile = subtree(subtree(readTree(environment), "application", "quill-browser"),
                              "panel", "Form page, profile Personal");
        // Focus on the web view itself would mean it is still with the page, so that node does not
        // count. "focusable" does not contain "focused" and cannot match by mistake.
        for (const AccessibleNode& node : focusedTile)
          if (node.states.find("focused") != std::string::npos && node.name != "WebKitWebView")
            return true;
        return false;
      },
      seconds(20)))
      << "past the end of the page, the focus goes to the tile's own bar";

  ASSERT_TRUE(xdotool({"key", "ctrl+comma"}));
  std::vector<AccessibleNode> settings;
  ASSERT_TRUE(iterateUntil(
      [&] {
        // Searched from the top of the tree, so the dialog is found wherever it hangs.
        settings = subtree(readTree(environment), "dialog", "Settings");
        return has(settings, "text", "Maximum tiles");
      },
      seconds(20)))
      << "the settings are a dialog named by its title, their entries by their labels";
  EXPECT_TRUE(has(settings, "push button", "Fewer tiles"));
  EXPECT_TRUE(has(settings, "push button", "More tiles"));
  EXPECT_TRUE(has(settings, "check box", "Share history across profiles"));

  ASSERT_TRUE(browser.terminate());
  EXPECT_TRUE(browser.exitedCleanly()) << browser.exitStatus().value_or(-1) << browser.log();
}

}  // namespace
}  // namespace quill
