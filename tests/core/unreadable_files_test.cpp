#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app_harness.h"
#include "core/config/history_store.h"
#include "core/config/session_store.h"
#include "core/config/tile_state_store.h"
#include "core/config/unreadable_file.h"
#include "core/downloads/download_store.h"
#include "core/page/site_zoom_store.h"
#include "core/permissions/site_permission_store.h"
#include "core/utils/files.h"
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
  static bool logHas(const testing::LogCapture& log, const std::string& text) {
    for (const std::string& line : log.lines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(UnreadableFilesTest, EachUnparsableFileIsKeptBesideAndTheNextSaveWritesAGoodOne) {
  const std::string broken = R"({"written by": "someone else)";
  const std::string files[] = {sessionPath(), historyPath(), downloadsPath(), sitePermissionsPath(),
                               SiteZoomStore::path()};
  for (const std::string& path : files) writeTextFile(path, broken);
  testing::LogCapture log;
  AppHarness harness;
  harness.start();
  harness.run(harness.app().browserController().openTile("https://a.example/"));
  const std::string tileId = *harness.app().tileManager().activeTileId();
  harness.app().recordHistoryUrl("https://a.example/", 1);
  harness.app().sitePermissions().change(1, "https://a.example", "notifications",
                                         PermissionDecision::allow);
  harness.app().pageTools().setZoom(tileId, 1.5);
  harness.loop.advance(milliseconds(2000));
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    EXPECT_EQ(readTextFile(unreadableCopyPath(path)), broken);
    EXPECT_TRUE(logHas(log, path + " cannot be read ("));
    EXPECT_TRUE(logHas(log, "; it is kept as " + unreadableCopyPath(path)));
  }
  // The downloads list had no change to save; the others hold what this run saved.
  EXPECT_FALSE(std::filesystem::exists(downloadsPath()));
  EXPECT_TRUE(harness.run(loadSession(harness.files)));
  EXPECT_NE(readTextFile(historyPath()).find("https://a.example/"), std::string::npos);
  EXPECT_NE(readTextFile(sitePermissionsPath()).find("https://a.example"), std::string::npos);
  EXPECT_NE(readTextFile(SiteZoomStore::path()).find("a.example"), std::string::npos);
}

TEST_F(UnreadableFilesTest, AFileTooLargeToReadIsKeptBesideToo) {
  writeTextFile(
      sessionPath(),
      R"({"workspaces": [{"tiles": [{"url": "https://a.example/", "stateKey": "k1"}]}]})");
  const std::string oversized(kMaxTileStateBytes + 1, 's');
  writeTextFile(tileStatePath("k1"), oversized);
  const std::string hugeHistory = "{\"entries\": [\"" + std::string(kMaxReadableFileSize, 'h');
  writeTextFile(historyPath(), hugeHistory);
  AppHarness harness;
  harness.start();
  EXPECT_EQ(harness.app().tileManager().count(), 1u) << "its address is loaded instead";
  EXPECT_EQ(readTextFile(unreadableCopyPath(tileStatePath("k1"))), oversized);
  EXPECT_EQ(std::filesystem::file_size(unreadableCopyPath(historyPath())), hugeHistory.size());
  EXPECT_FALSE(std::filesystem::exists(historyPath()));
}

// Only the newest copy is kept: a copy is there to look at or to mend, and one that was kept
// and not looked at before the next broken file is the older of two broken files.
TEST_F(UnreadableFilesTest, ALaterUnreadableFileReplacesTheOlderCopyAndSaysSo) {
  writeTextFile(sessionPath(), "first broken");
  {
    AppHarness harness;
    harness.start();
  }
  EXPECT_EQ(readTextFile(unreadableCopyPath(sessionPath())), "first broken");
  writeTextFile(sessionPath(), "second broken");
  testing::LogCapture log;
  AppHarness harness;
  harness.start();
  EXPECT_EQ(readTextFile(unreadableCopyPath(sessionPath())), "second broken");
  EXPECT_TRUE(logHas(log, ", in place of the copy of an earlier one"));
}

}  // namespace
}  // namespace quill
