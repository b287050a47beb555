/*
 * Checks which workspace tab is marked as having a question. Host events raise a question for a
 * tile in the hidden workspace, WorkspaceQuestions maps that tile to its workspace, and the mark
 * depends both on the question being open and on the workspace being out of sight. Each case runs
 * the same steps: ask, look at the tab, show the workspace, hide it again, end the question.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app_harness.h"
#include "temp_home.h"

namespace quill {
namespace {

using testing::AppHarness;

// A tile in a workspace that is not shown asks something; the tab of its workspace says so
// until the question goes, and never for the shown workspace.
class WorkspaceQuestionsTest : public testing::TempHomeTest {
 protected:
  // The order matters: adding a workspace also shows it, so the second tile opens there, and its
  // id must be read while it is still the active tile. Switching back to 0 afterwards leaves
  // workspace 1 hidden, as the test needs.
  WorkspaceQuestionsTest() {
    harness.start();
    harness.run(app().browserController().openTile(std::string("https://shown.example/")));
    app().tileManager().addWorkspace();
    harness.run(app().browserController().openTile(std::string("https://away.example/")));
    away = *app().tileManager().activeTileId();
    app().tileManager().switchToWorkspace(0);
    harness.settle();
  }
  BrowserAppState& app() { return harness.app(); }
  bool asks(std::size_t index) { return app().workspaceQuestions().workspaceAsks(index); }
  // Settles after sending, so the effects of the event can be checked on the next line.
  void send(const char* event, Value arguments) {
    harness.host.sendEvent(event, std::move(arguments));
    harness.settle();
  }

  AppHarness harness;
  std::string away;
};

TEST_F(WorkspaceQuestionsTest, EachKindOfQuestionMarksItsWorkspaceUntilItGoes) {
  struct Case {
    const char* kind;
    // These run later, inside the loop, and act on the fixture's members, so the cases share one
    // app and each must end its question before the next begins.
    std::function<void()> ask;
    std::function<void()> end;
  } cases[] = {
      {"where a download goes",
       [&] {
         send("downloadEvent", Value::map({{"downloadId", "d1"},
                                           {"state", "started"},
                                           {"tileId", away},
                                           {"profileId", "1"},
                                           {"url", "https://away.example/file"},
                                           {"suggestedName", "file.pdf"},
                                           {"totalBytes", std::int64_t{10}},
                                           {"userGesture", false},
                                           {"pageUrl", "https://away.example/"}}));
       },
       [&] { app().downloads().answer(away, false); }},
      {"a permission",
       [&] {
         send("permissionRequest", Value::map({{"tileId", away},
                                               {"requestId", std::int64_t{7}},
                                               {"url", "https://away.example/"},
                                               {"permissions", ValueList{Value("geolocation")}}}));
       },
       [&] { app().sitePermissions().answer(away, PermissionAnswer::deny); }},
      {"a page's dialog",
       [&] {
         send("pageDialogWaiting", Value::map({{"tileId", away}, {"waiting", true}}));
       },
       [&] {
         // Page dialogs and logins end when the host reports that they no longer wait, whereas
         // downloads and permissions are answered in the app by tile id.
         send("pageDialogWaiting", Value::map({{"tileId", away}, {"waiting", false}}));
       }},
      {"a login",
       [&] {
         send("loginWaiting", Value::map({{"tileId", away}, {"waiting", true}}));
       },
       [&] {
         send("loginWaiting", Value::map({{"tileId", away}, {"waiting", false}}));
       }},
  };
  for (const Case& c : cases) {
    int heard = 0;
    const auto listener = app().workspaceQuestions().addListener([&] { ++heard; });
    c.ask();
    EXPECT_TRUE(asks(1)) << c.kind;
    EXPECT_FALSE(asks(0)) << c.kind;
    EXPECT_GT(heard, 0) << c.kind << ": the top bar hears of it";
    // Showing the workspace hides the mark without answering anything, so going back to workspace
    // 0 must bring it back.
    app().tileManager().switchToWorkspace(1);
    EXPECT_FALSE(asks(1)) << c.kind << ": in sight once shown";
    app().tileManager().switchToWorkspace(0);
    EXPECT_TRUE(asks(1)) << c.kind << ": still unanswered";
    c.end();
    harness.settle();
    EXPECT_FALSE(asks(1)) << c.kind;
    // The listener refers to heard, which lives for one round of the loop, so it has to be removed
    // before the round ends.
    app().workspaceQuestions().removeListener(listener);
  }
}

}  // namespace
}  // namespace quill
