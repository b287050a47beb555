/*
 * Moves bookmarks between a store and files a scripted chooser picks, and checks the sentence
 * given back to the user. Each test queues the chooser's answers first, then runs an import or
 * export to its end on the virtual loop. The results are read from the store, from the written
 * file and from the failures the dialogs were asked to show.
 */
#include "core/bookmarks/bookmark_transfer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app_harness.h"
#include "core/bookmarks/bookmark_file_format.h"
#include "temp_home.h"
#include "virtual_event_loop.h"

namespace quill::testing {
namespace {

using std::chrono::milliseconds;

// The file choosers as a script: each answers the next path (nothing: cancelled).
class ScriptedFileDialogs final : public PageFileDialogs {
 public:
  // Finishes without suspending; the proposed folder and name are recorded so that a test can
  // check what was offered.
  Task<std::optional<std::string>> chooseSaveFile(std::string folder, std::string name) override {
    asked.push_back(folder + "/" + name);
    co_return next();
  }
  Task<std::optional<std::string>> chooseFileToOpen() override {
    asked.push_back("open");
    co_return next();
  }
  void showFailure(std::string title, std::string) override { failures.push_back(title); }

  std::deque<std::optional<std::string>> answers;
  std::vector<std::string> asked;
  std::vector<std::string> failures;

 private:
  // Needs an answer in the queue, since front() on an empty deque is undefined; a test queues one
  // for each chooser it expects to open.
  std::optional<std::string> next() {
    std::optional<std::string> answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

// Four links for four outcomes: an address the store already has, a new one in a folder with tags,
// a script that is no web address, and one outside any folder.
constexpr const char* kExported = R"html(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<TITLE>Bookmarks</TITLE>
<DL><p>
  <DT><H3>Work</H3>
  <DL><p>
    <DT><A HREF="https://kept.example/" ADD_DATE="1700000000">Theirs</A>
    <DT><A HREF="https://new.example/" TAGS="a,b">New</A>
    <DT><A HREF="javascript:alert(1)">Bookmarklet</A>
  </DL><p>
  <DT><A HREF="https://second.example/">Second</A>
</DL><p>)html";

class BookmarkTransferTest : public TempHomeTest {
 protected:
  BookmarkTransferTest() {
    Task<void> loading = store.load();
    loop.runUntil([&] { return loading.isReady(); });
    // Profile 2 holds an address that is also in the file above, while the bookmark of profile 1
    // must stay out of an export of profile 2.
    store.put({0, ProfileId(2), "https://kept.example/", "Mine", {}, {}, 0});
    store.put({0, ProfileId(1), "https://other-profile.example/", "Not theirs", {}, {}, 0});
  }
  // Owns the task while the loop runs; get() then gives the message, or nothing after a cancelled
  // choice.
  std::optional<std::string> run(Task<std::optional<std::string>> task) {
    loop.runUntil([&] { return task.isReady(); });
    return task.get();
  }
  std::string file(const std::string& name) { return tempHome.home() + "/" + name; }

  VirtualEventLoop loop;
  FileQueue files{inlineRunner(loop)};
  SaveTracker saves{loop};
  BookmarkStore store{loop, files, saves, milliseconds(400)};
  ScriptedFileDialogs dialogs;
  BookmarkTransfer transfer{files, store, dialogs, "/home/user/Documents"};
};

TEST_F(BookmarkTransferTest, AnImportJoinsTheChosenProfileAndSaysHowManyCame) {
  writeTextFile(file("exported.html"), kExported);
  dialogs.answers = {file("exported.html")};
  // New and Second are added, kept.example is the one already there, and the javascript: link is
  // the one that could not be kept.
  EXPECT_EQ(run(transfer.importInto(ProfileId(2))),
            "Imported 2 bookmarks. 1 was there already or did not fit. 1 could not be kept (not "
            "a web address).");
  EXPECT_EQ(store.bookmarks().find(ProfileId(2), "https://kept.example/")->title, "Mine");
  const Bookmark* made = store.bookmarks().find(ProfileId(2), "https://new.example/");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->folder, (std::vector<std::string>{"Work"}));
  EXPECT_EQ(made->tags, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(store.isBookmarked(ProfileId(1), "https://new.example/")) << "the chosen profile";

  dialogs.answers = {std::nullopt};
  EXPECT_EQ(run(transfer.importInto(ProfileId(2))), std::nullopt) << "cancelled: nothing to say";
  dialogs.answers = {file("missing.html")};
  EXPECT_EQ(run(transfer.importInto(ProfileId(2))), "No bookmarks were imported.");
  EXPECT_EQ(dialogs.failures, (std::vector<std::string>{"The bookmarks could not be imported"}));
  // Two from the fixture and two from the first import; the cancelled and the failed import added
  // nothing.
  EXPECT_EQ(store.bookmarks().size(), 4u);
}

TEST_F(BookmarkTransferTest, AnExportWritesOneProfilesBookmarksInTheFileBrowsersRead) {
  // A plain file stands where the second path needs a folder, so writing a-file/out.html has to
  // fail.
  writeTextFile(file("a-file"), "");
  dialogs.answers = {file("out.html"), file("a-file/out.html")};
  EXPECT_EQ(run(transfer.exportFrom(ProfileId(2))), "Exported 1 bookmark.");
  EXPECT_EQ(dialogs.asked.front(), "/home/user/Documents/bookmarks.html");
  // Reading into profile 5 works because the profile comes from the caller and not from the file.
  const ImportedBookmarks back =
      BookmarkFileFormat::parse(readTextFile(file("out.html")), ProfileId(5));
  ASSERT_EQ(back.bookmarks.size(), 1u);
  EXPECT_EQ(back.bookmarks[0].url, "https://kept.example/");
  EXPECT_EQ(back.bookmarks[0].title, "Mine");

  EXPECT_EQ(run(transfer.exportFrom(ProfileId(2))), "No bookmarks were exported.");
  EXPECT_EQ(dialogs.failures, (std::vector<std::string>{"The bookmarks could not be exported"}));
}

}  // namespace
}  // namespace quill::testing
