/*
 * Tests the bookmark section of the settings dialog: importing a file into the chosen profile,
 * reporting the count, and sharing across profiles. The file chooser is scripted and answers after
 * one millisecond of the harness loop's time, so a test can look at the dialog, or close it, while
 * the choice is still open. The order is to queue an answer, click import, check the waiting
 * state, then advance the loop and wait for the store to change.
 */
#include "ui/modals/bookmark_settings.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <deque>
#include <optional>
#include <string>

#include "main_loop_wait.h"
#include "screen_test.h"
#include "widget_search.h"

namespace quill {
namespace {

using std::chrono::milliseconds;
using testing::iterateUntil;

// Answers each chooser with the next path a moment later, as the desktop's does.
class ScriptedFileDialogs final : public PageFileDialogs {
 public:
  explicit ScriptedFileDialogs(EventLoop& loop) : loop_(loop) {}
  Task<std::optional<std::string>> chooseSaveFile(std::string, std::string) override {
    // The answer is held back until a test advances the loop by a millisecond, which creates the
    // gap in which the import is under way.
    co_await loop_.delay(milliseconds(1));
    co_return next();
  }
  Task<std::optional<std::string>> chooseFileToOpen() override {
    co_await loop_.delay(milliseconds(1));
    co_return next();
  }
  void showFailure(std::string, std::string) override {}
  // One entry is used up per chooser, in order; an empty optional stands for no path. Queue an
  // entry before each click, because next() takes the front without looking whether there is one.
  std::deque<std::optional<std::string>> answers;

 private:
  std::optional<std::string> next() {
    std::optional<std::string> answer = answers.front();
    answers.pop_front();
    return answer;
  }
  EventLoop& loop_;
};

// Chooser positions start at 0 while profile ids start at 1, so position 1 is Work with id 2.
AppConfig twoProfiles() {
  AppConfig config;
  config.profiles = {{1, "Personal", "#43A047"}, {2, "Work", "#1E88E5"}};
  return config;
}

// The settings dialog on the real screen, its file choosers scripted.
class BookmarkSettingsTest : public testing::ScreenTest {
 protected:
  BookmarkSettingsTest() : ScreenTest(twoProfiles(), 1000, 800) {
    screen->setBookmarkTransfer(&transfer);
    // A minimal export with a single link, which is why the status later reports one bookmark.
    testing::writeTextFile(exported, R"(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<DL><p><DT><A HREF="https://imported.example/">Imported</A></DL>)");
  }
  // Finds the section by type anywhere inside the open dialog, and gives null if there is no
  // dialog or no such widget, so callers assert on it first.
  BookmarkSettings* openSection() {
    screen->openSettingsDialog();
    Gtk::Widget* dialog = screen->dialog();
    if (!dialog) return nullptr;
    return dynamic_cast<BookmarkSettings*>(testing::findWidget(*dialog, [](Gtk::Widget& widget) {
      return dynamic_cast<BookmarkSettings*>(&widget) != nullptr;
    }));
  }
  // Emits the signal directly, so the button need not be mapped or under a pointer.
  static void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }
  BookmarkStore& store() { return harness->app().bookmarkStore(); }

  // Declared before the transfer, which is constructed with it.
  ScriptedFileDialogs dialogs{harness->loop};
  BookmarkTransfer transfer{harness->files, harness->app().bookmarkStore(), dialogs,
                            tempHome.home()};
  std::string exported = tempHome.home() + "/exported.html";
};

TEST_F(BookmarkSettingsTest, ImportsIntoTheChosenProfileSaysHowManyCameAndSharesOnRequest) {
  BookmarkSettings* section = openSection();
  ASSERT_TRUE(section);
  EXPECT_FALSE(section->status().get_visible());
  section->profileChooser().set_selected(1);
  dialogs.answers = {exported};
  click(section->importButton());
  // Checked before the loop advances, while the chooser has not answered yet; the button becomes
  // usable again when the import is done.
  EXPECT_FALSE(section->importButton().get_sensitive()) << "one at a time";
  harness->loop.advance(milliseconds(1));
  ASSERT_TRUE(until([&] { return section->status().get_visible(); }));
  EXPECT_EQ(section->status().get_text(), "Imported 1 bookmark.");
  EXPECT_TRUE(section->importButton().get_sensitive());
  EXPECT_TRUE(store().isBookmarked(ProfileId(2), "https://imported.example/"))
      << "into the chosen profile, Work";

  section->shareSwitch().set_active(true);
  EXPECT_TRUE(until([&] { return harness->app().config().bookmarks.shareAcrossProfiles; }));
}

TEST_F(BookmarkSettingsTest, AnImportEndingAfterTheDialogClosedStillKeepsItsBookmarks) {
  BookmarkSettings* section = openSection();
  ASSERT_TRUE(section);
  dialogs.answers = {exported};
  click(section->importButton());
  // The dialog goes while the chooser is still waiting, so from here on the test looks at the
  // store and no longer touches the section pointer.
  screen->closeDialog();
  ASSERT_TRUE(until([&] { return !screen->dialogOpen(); }));
  harness->loop.advance(milliseconds(1));
  // The profile chooser was left alone in this test, and the bookmarks are expected in profile 1.
  EXPECT_TRUE(
      until([&] { return store().isBookmarked(ProfileId(1), "https://imported.example/"); }));
}

}  // namespace
}  // namespace quill
