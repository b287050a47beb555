#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_harness.h"
#include "core/page/page_document_commands.h"
#include "temp_home.h"

namespace quill {
namespace {

using testing::AppHarness;

// Answers the choosers from a script and records what they were asked.
class StandInFileDialogs final : public PageFileDialogs {
 public:
  Task<std::optional<std::string>> chooseSaveFile(std::string folder,
                                                  std::string suggestedName) override {
    asked.push_back("save " + folder + " " + suggestedName);
    std::optional<std::string> reply = answer;
    co_return reply;
  }
  Task<std::optional<std::string>> chooseFileToOpen() override {
    asked.push_back("open");
    std::optional<std::string> reply = answer;
    co_return reply;
  }
  void showFailure(std::string title, std::string detail) override {
    failures.push_back(title + ": " + detail);
  }
  std::optional<std::string> answer;
  std::vector<std::string> asked;
  std::vector<std::string> failures;
};

TEST(PageDocumentNames, APageIsOfferedAsASafeArchiveNameAndAFileUnderItsOwnName) {
  struct Case {
    const char* title;
    const char* url;
    const char* name;
  } cases[] = {{"Kestrel notes", "https://birds.example/kestrel", "Kestrel notes.mhtml"},
               {"../../.bashrc", "https://a.example/", "_.._.bashrc.mhtml"},
               {"", "https://a.example/guide/index.html", "index.mhtml"},
               {"", "https://a.example/", "a.example.mhtml"},
               {"Report", "https://a.example/files/report%202026.pdf", "report 2026.pdf"},
               {"", "file:///home/u/notes.txt", "notes.txt"}};
  for (const Case& c : cases)
    EXPECT_EQ(PageDocumentCommands::suggestedSaveName(c.title, c.url), c.name) << c.url;
  for (const std::string& title : {std::string(400, 'k'), std::string("k") + [] {
                                     std::string ravens;
                                     for (int i = 0; i < 150; ++i) ravens += "ü";
                                     return ravens;
                                   }()}) {
    const std::string name = PageDocumentCommands::suggestedSaveName(title, "https://a.example/");
    EXPECT_LE(name.size(), 200u);
    EXPECT_TRUE(name.ends_with(".mhtml"));
    EXPECT_TRUE(g_utf8_validate(name.c_str(), -1, nullptr));
    EXPECT_EQ(name.find("\xEF\xBF\xBD"), std::string::npos) << "cut between characters";
  }
}

class PageDocumentCommandsTest : public testing::TempHomeTest {
 protected:
  PageDocumentCommandsTest() {
    AppConfig config;
    config.layout.tiles = 4;
    config.profiles = {{1, "Personal", "#3366FF"}, {2, "Work", "#33AA55"}};
    harness = std::make_unique<AppHarness>(config);
    harness->start();
    harness->run(app().browserController().openTile("https://birds.example/kestrel"));
    harness->run(app().browserController().openTile("about:blank"));
    // The page first, then an empty tile.
    app().tileManager().moveTile(1, 0);
    ids = harness->tileIds();
    commands = std::make_unique<PageDocumentCommands>(
        app().webviewHost(), app().tileManager(), app().browserController(), harness->keyboard,
        dialogs,
        PageDocumentSettings{downloads(), toolkitKeys,
                             [](const std::string&) { return std::string("Kestrel notes"); },
                             nullptr});
    app().tileManager().switchToIndex(0);
    harness->settle();
    harness->host.clearCalls();
  }
  void SetUp() override {
    ASSERT_EQ(harness->tileUrls(),
              (std::vector<std::string>{"https://birds.example/kestrel", "about:blank"}));
  }

  BrowserAppState& app() { return harness->app(); }
  std::string downloads() const { return tempHome.home() + "/Downloads"; }
  bool pressWithControl(const std::string& label, bool shift = false) {
    harness->keyboard.dispatch({KeyEvent::Type::down, "Control_L", "", false, false, false});
    const bool handled =
        harness->keyboard.dispatch({KeyEvent::Type::down, label, "", false, false, shift});
    harness->keyboard.dispatch({KeyEvent::Type::up, label, "", false, false, shift});
    harness->keyboard.dispatch({KeyEvent::Type::up, "Control_L", "", false, false, false});
    harness->settle();
    return handled;
  }
  bool press(const std::string& label) {
    const bool handled =
        harness->keyboard.dispatch({KeyEvent::Type::down, label, "", false, false, false});
    harness->settle();
    return handled;
  }
  std::vector<std::string> callsOf(const std::string& method) const {
    std::vector<std::string> seen;
    for (const auto& call : harness->host.calls()) {
      if (call.method == method)
        seen.push_back(call.arguments.stringOr("tileId") + " " + call.arguments.stringOr("path"));
    }
    return seen;
  }

  bool toolkitKeys = false;
  StandInFileDialogs dialogs;
  std::unique_ptr<AppHarness> harness;
  std::unique_ptr<PageDocumentCommands> commands;
  std::vector<std::string> ids;
};

TEST_F(PageDocumentCommandsTest, F12AndCtrlShiftIOpenTheInspectorOfTheActiveTile) {
  EXPECT_TRUE(press("F12"));
  EXPECT_TRUE(pressWithControl("I", /*shift=*/true));
  EXPECT_EQ(callsOf("showInspector"), (std::vector<std::string>{ids[0] + " ", ids[0] + " "}));
  // The toolkit's inspector key is never passed on, so it cannot open over the window.
  EXPECT_TRUE(pressWithControl("D", /*shift=*/true));
  EXPECT_FALSE(pressWithControl("I")) << "Ctrl+I without Shift is the page's";
}

TEST(PageDocumentNames, OnlyTheInteractiveFlagOfGtkDebugAsksForTheToolkitsInspector) {
  EXPECT_FALSE(PageDocumentCommands::toolkitInspectorAsked(nullptr));
  EXPECT_FALSE(PageDocumentCommands::toolkitInspectorAsked(""));
  EXPECT_FALSE(PageDocumentCommands::toolkitInspectorAsked("noninteractive,keybindings"));
  EXPECT_TRUE(PageDocumentCommands::toolkitInspectorAsked("interactive"));
  EXPECT_TRUE(PageDocumentCommands::toolkitInspectorAsked("keybindings:interactive"));
}

TEST_F(PageDocumentCommandsTest, TheToolkitsDebuggingEnvironmentKeepsItsInspectorKeys) {
  commands.reset();
  commands = std::make_unique<PageDocumentCommands>(
      app().webviewHost(), app().tileManager(), app().browserController(), harness->keyboard,
      dialogs, PageDocumentSettings{downloads(), true, nullptr, nullptr});
  EXPECT_FALSE(pressWithControl("I", /*shift=*/true));
  EXPECT_FALSE(pressWithControl("D", /*shift=*/true));
  EXPECT_TRUE(press("F12"));
  EXPECT_EQ(callsOf("showInspector").size(), 1u);
}

TEST_F(PageDocumentCommandsTest, CtrlUOpensTheSourceInANewTileAfterTheActiveOneInItsProfile) {
  harness->host.pageSources[ids[0]] = "view-source:https://birds.example/kestrel";
  EXPECT_TRUE(pressWithControl("U"));
  const std::vector<TilePtr> tiles = app().tileManager().tiles();
  ASSERT_EQ(tiles.size(), 3u);
  EXPECT_EQ(tiles[1]->url, "view-source:https://birds.example/kestrel");
  EXPECT_EQ(tiles[1]->profileId, tiles[0]->profileId);
  EXPECT_EQ(app().tileManager().activeTileId(), tiles[1]->tileId);

  // An empty tile has no source, and a host without one opens nothing.
  app().tileManager().switchToIndex(2);
  ASSERT_EQ(app().tileManager().activeTile()->url, "about:blank");
  EXPECT_TRUE(pressWithControl("U"));
  EXPECT_EQ(app().tileManager().tiles().size(), 3u);
}

TEST_F(PageDocumentCommandsTest, CtrlSSavesIntoTheChosenFileAndNeverOverAFileThatIsThere) {
  std::filesystem::create_directories(downloads());
  const std::string chosen = downloads() + "/Kestrel notes.mhtml";
  dialogs.answer = chosen;
  EXPECT_TRUE(pressWithControl("S"));
  EXPECT_EQ(dialogs.asked,
            std::vector<std::string>{"save " + downloads() + " Kestrel notes.mhtml"});
  EXPECT_EQ(callsOf("savePage"), std::vector<std::string>{ids[0] + " " + chosen});

  // The chooser's answer names a file that is there: the page goes beside it.
  std::ofstream(chosen) << "kept";
  std::ofstream(downloads() + "/Kestrel notes (1).mhtml") << "kept too";
  harness->host.clearCalls();
  EXPECT_TRUE(pressWithControl("S"));
  EXPECT_EQ(callsOf("savePage"),
            std::vector<std::string>{ids[0] + " " + downloads() + "/Kestrel notes (2).mhtml"});

  // Cancelled: nothing is written.
  dialogs.answer.reset();
  harness->host.clearCalls();
  EXPECT_TRUE(pressWithControl("S"));
  EXPECT_TRUE(callsOf("savePage").empty());

  // The host could not write it: the window says so.
  dialogs.answer = downloads() + "/other.mhtml";
  harness->host.failMethod("savePage", "not_saved");
  EXPECT_TRUE(pressWithControl("S"));
  ASSERT_EQ(dialogs.failures.size(), 1u);
  EXPECT_TRUE(dialogs.failures[0].starts_with("The page could not be saved: " + downloads() +
                                              "/other.mhtml"));
}

TEST_F(PageDocumentCommandsTest, CtrlOOpensTheChosenFileAsANewTileAfterTheActiveOne) {
  const std::string path = tempHome.home() + "/notes.html";
  std::ofstream(path) << "<p>notes</p>";
  dialogs.answer = path;
  EXPECT_TRUE(pressWithControl("O"));
  std::vector<TilePtr> tiles = app().tileManager().tiles();
  ASSERT_EQ(tiles.size(), 3u);
  EXPECT_EQ(tiles[1]->url, "file://" + path);
  EXPECT_EQ(app().tileManager().activeTileId(), tiles[1]->tileId);

  // A path that is no file (gone meanwhile) opens nothing and says so.
  dialogs.answer = tempHome.home() + "/gone.html";
  EXPECT_TRUE(pressWithControl("O"));
  EXPECT_EQ(app().tileManager().tiles().size(), 3u);
  EXPECT_EQ(dialogs.failures.size(), 1u);
}

}  // namespace
}  // namespace quill
