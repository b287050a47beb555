/*
 * Tests what happens to stored files that cannot be read at startup. Such a file is set aside as a
 * copy next to where it was, the app starts without its content, and a later save writes a new
 * file in its place. The tests put the bad files on disk before the harness starts, then check the
 * copies, the log, and what is saved after some changes. Where the log matters, its capture is
 * created before the harness, because the messages come during start.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app_harness.h"
#include "base/utils/files.h"
#include "core/config/history_store.h"
#include "core/config/session_store.h"
#include "core/config/tile_state_store.h"
#include "core/config/unreadable_file.h"
#include "core/downloads/download_store.h"
#include "core/notifications/save_tracker.h"
#include "core/page/site_zoom_store.h"
#include "core/permissions/site_permission_store.h"
#include "log_capture.h"
#include "temp_home.h"

namespace quill {
namespace {

using std::chrono::milliseconds;
using testing::AppHarness;
using testing::readTextFile;
using testing::writeTextFile;

class UnreadableFilesTest : public testing::TempHomeTest {
 protected:
  // Finds the text inside a single line, so expected messages can be given in part and the reason
  // in brackets, which may vary, is left out.
  static bool logHas(const testing::LogCapture& log, const std::string& text) {
    for (const std::string& line : log.lines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(UnreadableFilesTest, EachUnparsableFileIsKeptBesideAndTheNextSaveWritesAGoodOne) {
  // The last string and the object are not closed, so this is not valid JSON for any of the
  // stores.
  const std::string broken = R"({"written by": "someone else)";
  const std::string files[] = {sessionPath(), historyPath(), downloadsPath(), sitePermissionsPath(),
                               SiteZoomStore::path()};
  for (const std::string& path : files) writeTextFile(path, broken);
  testing::LogCapture log;
  AppHarness harness;
  harness.start();
  // Opening a tile gives the session something to save. The next calls do the same for the
  // history, the permissions and the zoom levels, while the downloads are left unchanged.
  harness.run(harness.app().browserController().openTile("https://a.example/"));
  const std::string tileId = *harness.app().tileManager().activeTileId();
  harness.app().history().recordVisit("https://a.example/", 1);
  harness.app().sitePermissions().change(1, "https://a.example", "notifications",
                                         PermissionDecision::allow);
  harness.app().pageTools().setZoom(tileId, 1.5);
  // Saves are delayed, so the clock has to move before the new files can be expected.
  harness.loop.advance(milliseconds(2000));
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    EXPECT_EQ(readTextFile(unreadableCopyPath(path)), broken);
    EXPECT_TRUE(logHas(log, path + " cannot be read ("));
    EXPECT_TRUE(logHas(log, "; it is kept as " + unreadableCopyPath(path)));
  }
  // The downloads list had no change to save; the others hold what this run saved.
  EXPECT_FALSE(std::filesystem::exists(downloadsPath()));
  // The new session file must parse, not just exist.
  EXPECT_TRUE(harness.run(loadSession(harness.files)));
  EXPECT_NE(readTextFile(historyPath()).find("https://a.example/"), std::string::npos);
  EXPECT_NE(readTextFile(sitePermissionsPath()).find("https://a.example"), std::string::npos);
  EXPECT_NE(readTextFile(SiteZoomStore::path()).find("a.example"), std::string::npos);
}

TEST_F(UnreadableFilesTest, AFileTooLargeToReadIsKeptBesideToo) {
  writeTextFile(
      sessionPath(),
      R"({"workspaces": [{"tiles": [{"url": "https://a.example/", "stateKey": "k1"}]}]})");
  // One byte over the limit for a state file, the smallest size that must be refused.
  const std::string oversized(kMaxTileStateBytes + 1, 's');
  writeTextFile(tileStatePath("k1"), oversized);
  // The opening text adds 14 bytes to the limit, so the file is too large whatever its content.
  const std::string hugeHistory = "{\"entries\": [\"" + std::string(kMaxReadableFileSize, 'h');
  writeTextFile(historyPath(), hugeHistory);
  AppHarness harness;
  harness.start();
  EXPECT_EQ(harness.app().tileManager().count(), 1u) << "its address is loaded instead";
  EXPECT_EQ(readTextFile(unreadableCopyPath(tileStatePath("k1"))), oversized);
  // Comparing sizes shows that the whole file was kept and not cut at the limit, without reading
  // it all back.
  EXPECT_EQ(std::filesystem::file_size(unreadableCopyPath(historyPath())), hugeHistory.size());
  // No visit is recorded in this run, so nothing has written a new history.
  EXPECT_FALSE(std::filesystem::exists(historyPath()));
}

// Only the newest copy is kept: a copy is there to look at or to mend, and one that was kept
// and not looked at before the next broken file is the older of two broken files.
TEST_F(UnreadableFilesTest, ALaterUnreadableFileReplacesTheOlderCopyAndSaysSo) {
  writeTextFile(sessionPath(), "first broken");
  {
    // The first run ends with this scope, so it cannot save over the second broken text written
    // below.
    AppHarness harness;
    harness.start();
  }
  EXPECT_EQ(readTextFile(unreadableCopyPath(sessionPath())), "first broken");
  writeTextFile(sessionPath(), "second broken");
  // Created after the first run, so the message found below can only come from the second one.
  testing::LogCapture log;
  AppHarness harness;
  harness.start();
  EXPECT_EQ(readTextFile(unreadableCopyPath(sessionPath())), "second broken");
  EXPECT_TRUE(logHas(log, ", in place of the copy of an earlier one"));
}

// Links the user made stay links: one into a dotfiles folder, one to a FIFO (standing in for
// /dev/null, which a test must not risk).
TEST_F(UnreadableFilesTest, ALinkedFileIsKeptBesideItsTargetAndALinkToNoRegularFileIsLeftAlone) {
  const std::string dotfiles = tempHome.home() + "/dotfiles";
  std::filesystem::create_directories(dotfiles);
  const std::string target = dotfiles + "/history.json";
  writeTextFile(target, "broken");
  // The app has not run yet, so the folder for the link has to be made first.
  std::filesystem::create_directories(parentDirectory(historyPath()));
  std::filesystem::create_symlink(target, historyPath());
  const std::string fifo = tempHome.home() + "/sink";
  // Opening a FIFO for reading normally blocks until something opens it for writing, so the file
  // type has to be checked before such a path is read.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directories(parentDirectory(SiteZoomStore::path()));
  std::filesystem::create_symlink(fifo, SiteZoomStore::path());
  testing::LogCapture log;
  AppHarness harness;
  harness.start();
  harness.run(harness.app().browserController().openTile("https://a.example/"));
  harness.app().history().recordVisit("https://a.example/", 1);
  harness.app().pageTools().setZoom(*harness.app().tileManager().activeTileId(), 1.5);
  harness.loop.advance(milliseconds(2000));

  EXPECT_TRUE(std::filesystem::is_symlink(historyPath()));
  // The copy lies next to the real file in the dotfiles folder, not next to the link.
  EXPECT_EQ(readTextFile(unreadableCopyPath(target)), "broken");
  EXPECT_TRUE(logHas(log, "; it is kept as " + unreadableCopyPath(target)));
  // Reads the target directly: a save that replaced the link with a regular file would leave no
  // new content here.
  EXPECT_NE(readTextFile(target).find("https://a.example/"), std::string::npos)
      << "saved through the link";

  EXPECT_TRUE(std::filesystem::is_symlink(SiteZoomStore::path()));
  EXPECT_TRUE(std::filesystem::is_fifo(fifo)) << "neither moved nor replaced by a regular file";
  // Neither the FIFO nor the link to it gets a copy, although the zoom level was changed and its
  // save came due.
  EXPECT_FALSE(std::filesystem::exists(unreadableCopyPath(fifo)));
  EXPECT_FALSE(std::filesystem::exists(unreadableCopyPath(SiteZoomStore::path())));
  EXPECT_TRUE(logHas(log, SiteZoomStore::path() + " is not a regular file"));
  EXPECT_TRUE(logHas(log, "; it is no regular file, so it is left as it is"));
}

// No permission stops a rename by root: a directory where the copy should go does.
TEST_F(UnreadableFilesTest, AFileThatCannotBeKeptAsideIsNotSavedOverUntilItCanBe) {
  writeTextFile(historyPath(), "broken");
  // A file cannot be renamed onto a directory. The inner folder also keeps the directory from
  // being empty, so removing it as if it were a plain file would fail too.
  std::filesystem::create_directories(unreadableCopyPath(historyPath()) + "/in the way");
  testing::LogCapture log;
  AppHarness harness;
  harness.start();
  EXPECT_TRUE(logHas(log, historyPath() + " cannot be read ("));
  EXPECT_TRUE(logHas(log, "; keeping it aside failed ("));
  harness.app().history().recordVisit("https://a.example/", 1);
  harness.loop.advance(milliseconds(500));
  // The unread file is worth more than the new visit: as long as it cannot be set aside, the save
  // has to fail and leave it untouched.
  EXPECT_EQ(readTextFile(historyPath()), "broken");
  EXPECT_TRUE(logHas(log, "Saving the history failed: "));
  // The user is told which data is not being saved, and the notice stays until a save succeeds.
  EXPECT_NE(harness.app().saveTracker().notice().find("the browsing history"), std::string::npos);
  // Out of the way: the retry keeps the file aside first, then saves.
  std::filesystem::remove_all(unreadableCopyPath(historyPath()));
  // No new visit is recorded before the retry. The one from the failed save is still held in
  // memory and is what gets written.
  harness.loop.advance(SaveTracker::kRetryInterval);
  EXPECT_EQ(readTextFile(unreadableCopyPath(historyPath())), "broken");
  EXPECT_TRUE(logHas(log, historyPath() + " that could not be read is kept as " +
                              unreadableCopyPath(historyPath())));
  EXPECT_NE(readTextFile(historyPath()).find("https://a.example/"), std::string::npos);
  // The successful save takes the notice away without any action by the user.
  EXPECT_EQ(harness.app().saveTracker().notice(), "");
}

}  // namespace
}  // namespace quill
