/*
 * Makes the app's writes fail and follows each failure to the two places where it shows: the log,
 * and the notice kept by the SaveTracker. Most tests set an errno in the harness, make a change
 * and advance virtual time past the save delay or the retry interval. A good save ends the failure
 * and its part of the notice, while a repeated failure with the same cause stays silent. The last
 * group quits the app while saves are waiting, running or failed, and checks that they are written
 * or logged before the quit ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "app_harness.h"
#include "core/app/settings_dialog_model.h"
#include "core/config/history_store.h"
#include "core/config/session_store.h"
#include "core/config/settings_loader.h"
#include "core/config/tile_state_store.h"
#include "core/downloads/download_store.h"
#include "core/notifications/save_failure_reason.h"
#include "core/page/site_zoom_store.h"
#include "core/permissions/site_permission_store.h"
#include "log_capture.h"
#include "temp_home.h"

namespace quill {
namespace {

using std::chrono::milliseconds;
using testing::AppHarness;
using testing::readTextFile;

// Matches the text anywhere in a line, so callers can look for the start of a message or for the
// system's words at its end.
bool logHas(const testing::LogCapture& log, const std::string& text) {
  for (const std::string& line : log.lines()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(SaveFailureReasonTest, NamesTheCommonCausesInPlainWords) {
  struct Case {
    int errorNumber;
    std::string words;
  };
  const Case cases[] = {
      {ENOSPC, "the disk is full"},
      {EDQUOT, "your disk quota is used up"},
      {EROFS, "the disk is read-only"},
      {EACCES, "the folder is write-protected or not owned by you"},
      {EPERM, "the folder is write-protected or not owned by you"},
      {EIO, "the disk could not be written"},
      {EISDIR, "a folder stands where its file should be"},
      {ENOTDIR, "a file stands where its folder should be"},
      {ENAMETOOLONG, "file name too long"},
  };
  for (const Case& c : cases) {
    // Carries the errno together with a "cannot write /x" prefix. The expected words lack that
    // prefix, so the reason has to come from the code and not from the whole message.
    const auto failure = std::make_exception_ptr(
        std::system_error(c.errorNumber, std::generic_category(), "cannot write /x"));
    EXPECT_EQ(plainSaveFailureReason(failure), c.words) << c.errorNumber;
  }
  // An exception without an error code has no cause to translate, so its own message is used as it
  // is.
  EXPECT_EQ(plainSaveFailureReason(std::make_exception_ptr(std::runtime_error("odd"))), "odd");
}

class SaveFailuresTest : public testing::TempHomeTest {
 public:
  // Half a second of virtual time is enough for a delayed save to fall due, so after advancing by
  // it the write has been tried, well or badly.
  static constexpr milliseconds kPastTheDebounce{500};

  void SetUp() override {
    harness.start();
    harness.run(harness.app().browserController().openTile("https://a.example/"));
    // Lets the saves caused by opening the tile run while writes still work. The listener is added
    // after that, so noticeChanges counts only what a test brings about.
    harness.loop.advance(kPastTheDebounce);
    listener = tracker().addListener([this] { ++noticeChanges; });
  }
  // The listener captures the fixture, so it is taken off here, while the tracker in the harness
  // still exists.
  void TearDown() override { tracker().removeListener(listener); }
  SaveTracker& tracker() { return harness.app().saveTracker(); }
  std::string tileId() { return *harness.app().tileManager().activeTileId(); }

  AppHarness harness;
  Observable::ListenerId listener = 0;
  int noticeChanges = 0;
};

// Each kind of data, made to save while every write fails for lack of space.
TEST_F(SaveFailuresTest, EveryFailedSaveIsLoggedAndNamedInTheNotice) {
  struct Case {
    // The start of the log line. The log keeps the system's own message, while the notice puts the
    // cause in plain words.
    const char* logged;
    const char* named;
    std::function<void(SaveFailuresTest&)> change;
  };
  const Case cases[] = {
      {"Saving the session failed: ", "the open tiles",
       [](SaveFailuresTest& t) { t.harness.app().uiVisibility().hideBars(); }},
      {"Saving the history failed: ", "the browsing history",
       [](SaveFailuresTest& t) {
         t.harness.app().history().recordVisit("https://visited.example/", 1);
       }},
      {"Saving the site permissions failed: ", "the site permissions",
       [](SaveFailuresTest& t) {
         t.harness.app().sitePermissions().change(1, "https://a.example", "notifications",
                                                  PermissionDecision::allow);
       }},
      {"Saving the sites' zoom levels failed: ", "the sites' zoom levels",
       [](SaveFailuresTest& t) { t.harness.app().pageTools().setZoom(t.tileId(), 1.5); }},
      {"Saving a tile's back and forward list failed: ", "the tiles' Back and Forward history",
       [](SaveFailuresTest& t) {
         // The scroll event carries just the tile id. The state is put into the fake host first,
         // so that the capture which follows finds something to save.
         t.harness.host.sessionStates[t.tileId()] = "scrolled state";
         t.harness.host.sendEvent("pageScrolled", Value::map({{"tileId", t.tileId()}}));
       }},
      {"Saving the settings failed: ", "the settings",
       [](SaveFailuresTest& t) {
         // Unlike the other changes, this one is a task run to its end on the spot, so its write
         // has already failed before the clock advances.
         SettingsDraft draft{"dark", 4, {{1, "A", "#43A047"}}, kBraveSearchTemplate};
         t.harness.run(t.harness.app().settingsWriter().saveFromDialog(draft));
       }},
  };
  // Each round ends with the disk working and no failures left, so the next kind of data starts
  // from an empty notice and a fresh log.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    testing::LogCapture log;
    harness.failWritesWith = ENOSPC;
    c.change(*this);
    // A tile's state is captured after one delay and saved after another, so the two are added.
    // For the other kinds this is simply longer than needed.
    harness.loop.advance(TileStateKeeper::kCaptureDelay + kPastTheDebounce);
    EXPECT_TRUE(logHas(log, std::string(c.logged) + "cannot write "));
    EXPECT_TRUE(logHas(log, "No space left on device"));
    EXPECT_NE(tracker().notice().find(c.named), std::string::npos) << tracker().notice();
    EXPECT_NE(tracker().notice().find(": the disk is full."), std::string::npos);
    // Room again: the retry writes it and the notice goes.
    harness.failWritesWith = 0;
    // A full interval is enough for the retry to fall due, whenever its timer was started.
    harness.loop.advance(SaveTracker::kRetryInterval);
    EXPECT_EQ(tracker().notice(), "");
    EXPECT_TRUE(tracker().failures().empty());
  }
}

TEST_F(SaveFailuresTest, TheNoticeSaysOnceWhatFailsAndWhyAndGoesWithTheNextGoodSave) {
  harness.failWritesWith = ENOSPC;
  // Whether the bars show is part of the saved session, which makes this a cheap way to have the
  // session need saving.
  harness.app().uiVisibility().hideBars();
  harness.loop.advance(kPastTheDebounce);
  EXPECT_EQ(tracker().notice(),
            "Quill Browser could not save the open tiles: the disk is full. Quill Browser will "
            "try again.");
  EXPECT_EQ(noticeChanges, 1);
  // Failing again for the same reason says nothing new.
  harness.app().uiVisibility().showBars();
  // The save for the new change and the timer's retry both fail with ENOSPC. The notice would read
  // the same, so its listeners are not told and the count stays at 1.
  harness.loop.advance(kPastTheDebounce);
  harness.loop.advance(SaveTracker::kRetryInterval);
  EXPECT_EQ(noticeChanges, 1);
  // Two kinds of data, two reasons.
  harness.failWritesWith = EROFS;
  // Only the history is tried under the new error here. The session keeps the reason of its last
  // attempt, the full disk, which is why the notice below gives two reasons.
  harness.app().history().recordVisit("https://visited.example/", 1);
  harness.loop.advance(kPastTheDebounce);
  EXPECT_EQ(tracker().notice(),
            "Quill Browser could not save the open tiles (the disk is full) and the browsing "
            "history (the disk is read-only). Quill Browser will try again.");
  // Closed by the user: it stays closed while the same things fail, and comes back with news.
  tracker().dismissNotice();
  EXPECT_EQ(tracker().notice(), "");
  harness.app().history().recordVisit("https://again.example/", 1);
  harness.loop.advance(kPastTheDebounce);
  EXPECT_EQ(tracker().notice(), "") << "the history fails for the same reason";
  // The retry also tries the session, now on the read-only disk. Its reason changes from full to
  // read-only, which is news and brings the dismissed notice back. As both kinds now share one
  // reason, it is named once at the end.
  harness.loop.advance(SaveTracker::kRetryInterval);
  EXPECT_EQ(tracker().notice(),
            "Quill Browser could not save the open tiles and the browsing history: the disk is "
            "read-only. Quill Browser will try again.")
      << "the session's retry fails for a new reason";
  // The next change saves at once when the disk works again, before any retry is due.
  harness.failWritesWith = 0;
  // The bars were shown again above, so this is a real change, and the file read back below must
  // hold this last state.
  harness.app().uiVisibility().hideBars();
  harness.app().history().recordVisit("https://visited.example/", 1);
  harness.loop.advance(kPastTheDebounce);
  EXPECT_TRUE(tracker().failures().empty());
  EXPECT_EQ(tracker().notice(), "");
  const auto saved = harness.run(loadSession(harness.files));
  ASSERT_TRUE(saved);
  EXPECT_FALSE(saved->barsVisible);
}

TEST_F(SaveFailuresTest, RetriesLogOnlyWhenTheFailureChangesAndOnceWhenItWorksAgain) {
  testing::LogCapture log;
  // Counts the lines that begin with the text: rfind with position 0 can match only at the start
  // of a line.
  const auto linesStartingWith = [&](const std::string& start) {
    return std::count_if(log.lines().begin(), log.lines().end(),
                         [&](const std::string& line) { return line.rfind(start, 0) == 0; });
  };
  harness.failWritesWith = ENOSPC;
  harness.app().history().recordVisit("https://visited.example/", 1);
  harness.loop.advance(kPastTheDebounce);
  // The first save, the retries and the save for the next visit all fail for one cause, so a
  // single log line stands for all of them.
  for (int retry = 0; retry < 3; ++retry) harness.loop.advance(SaveTracker::kRetryInterval);
  harness.app().history().recordVisit("https://again.example/", 1);
  harness.loop.advance(kPastTheDebounce);
  EXPECT_EQ(linesStartingWith("Saving the history failed: "), 1);
  harness.failWritesWith = EROFS;
  // The first retry meets the new cause and logs it, taking the count from 1 to 2. The second
  // meets the same cause and adds nothing.
  harness.loop.advance(SaveTracker::kRetryInterval);
  harness.loop.advance(SaveTracker::kRetryInterval);
  EXPECT_EQ(linesStartingWith("Saving the history failed: "), 2);
  EXPECT_TRUE(logHas(log, "Read-only file system"));
  harness.failWritesWith = 0;
  // This retry succeeds and logs the recovery. The save for the later visit succeeds too, but is
  // no news, so the count stays at 1.
  harness.loop.advance(SaveTracker::kRetryInterval);
  harness.app().history().recordVisit("https://later.example/", 1);
  harness.loop.advance(kPastTheDebounce);
  EXPECT_EQ(linesStartingWith("Saving the history works again"), 1);
  // Failing anew after it worked is news again.
  harness.failWritesWith = ENOSPC;
  harness.app().history().recordVisit("https://full-again.example/", 1);
  harness.loop.advance(kPastTheDebounce);
  EXPECT_EQ(linesStartingWith("Saving the history failed: "), 3);
  EXPECT_EQ(linesStartingWith("Saving the session failed: "), 0) << "only what failed is logged";
}

TEST_F(SaveFailuresTest, HistoryVisitedWhileTheDiskWasFullIsSavedOnceThereIsRoom) {
  harness.failWritesWith = ENOSPC;
  harness.app().history().recordVisit("https://first.example/", 1);
  harness.loop.advance(kPastTheDebounce);
  // A second visit while the first is still unsaved: the retry has to write the history as it
  // stands then, not the text of the first failed attempt.
  harness.app().history().recordVisit("https://second.example/", 1);
  harness.loop.advance(kPastTheDebounce);
  // No write has gone through yet, so what the file holds further down can only come from the
  // retry.
  EXPECT_FALSE(std::filesystem::exists(historyPath()));
  harness.failWritesWith = 0;
  // No new visit: the retry on the timer alone saves both.
  harness.loop.advance(SaveTracker::kRetryInterval);
  const std::string text = readTextFile(historyPath());
  EXPECT_NE(text.find("https://first.example/"), std::string::npos);
  EXPECT_NE(text.find("https://second.example/"), std::string::npos);
  EXPECT_EQ(tracker().notice(), "");
}

TEST_F(SaveFailuresTest, ASettingsRetryKeepsWhatWasEditedInTheFileMeanwhile) {
  harness.failWritesWith = ENOSPC;
  SettingsDraft draft{"dark", 4, {{1, "A", "#43A047"}}, kBraveSearchTemplate};
  harness.run(harness.app().settingsWriter().saveFromDialog(draft));
  EXPECT_EQ(harness.app().config().theme.mode, "dark") << "in force while it cannot be saved";
  ASSERT_NE(tracker().notice().find("the settings"), std::string::npos);
  // The user mends things by hand; then there is room again.
  harness.failWritesWith = 0;
  // Replaces the file while the dialog's changes still wait to be saved. The retry has to merge
  // them into what the file holds by then; writing back a text prepared earlier would lose the key
  // added here.
  testing::writeTextFile(resolveSettingsPath(), R"({"edited": "by hand"})");
  harness.loop.advance(SaveTracker::kRetryInterval);
  EXPECT_EQ(tracker().notice(), "");
  const std::string text = readTextFile(resolveSettingsPath());
  EXPECT_NE(text.find("\"edited\": \"by hand\""), std::string::npos) << text;
  // The file written by hand has no theme, so the mode goes in as plain text and not as an object
  // with a mode inside.
  EXPECT_NE(text.find("\"theme\": \"dark\""), std::string::npos) << text;
}

// A real failure, not the seam: a directory stands where the session file should be.
TEST_F(SaveFailuresTest, ADirectoryInThePlaceOfTheFileFailsTheSaveUntilItIsGone) {
  testing::LogCapture log;
  std::filesystem::remove(sessionPath());
  // The regular file had to go first, as a directory cannot be made over it. With an entry inside,
  // the directory cannot be removed like an empty one either, so remove_all clears the way below.
  std::filesystem::create_directories(sessionPath() + "/blocked");
  harness.app().uiVisibility().hideBars();
  harness.loop.advance(kPastTheDebounce);
  EXPECT_TRUE(logHas(log, "Saving the session failed: "));
  EXPECT_NE(tracker().notice().find("could not save the open tiles"), std::string::npos);
  std::filesystem::remove_all(sessionPath());
  harness.loop.advance(SaveTracker::kRetryInterval);
  EXPECT_EQ(tracker().notice(), "");
  const auto saved = harness.run(loadSession(harness.files));
  ASSERT_TRUE(saved);
  EXPECT_FALSE(saved->barsVisible);
}

// Has none of the set-up of SaveFailuresTest, because the downloads list must be on disk before
// the app starts.
class DownloadsSaveFailureTest : public testing::TempHomeTest {};

// The list's first save of a run: an interrupted download marked as failed.
TEST_F(DownloadsSaveFailureTest, AFailedSaveOfTheListIsLoggedNoticedAndRetried) {
  testing::writeTextFile(
      downloadsPath(),
      R"({"downloads": [{"id": "d1", "url": "https://a.example/f.zip", "fileName": "f.zip", "directory": "/tmp", "state": "inProgress"}]})");
  AppHarness harness;
  testing::LogCapture log;
  // The reads of the start are done at once; the repair's write comes on a later turn.
  harness.startUnsettled();
  harness.failWritesWith = EDQUOT;
  harness.settle();
  EXPECT_TRUE(logHas(log, "Saving the downloads list failed: cannot write "));
  EXPECT_EQ(harness.app().saveTracker().notice(),
            "Quill Browser could not save the downloads list: your disk quota is used up. Quill "
            "Browser will try again.");
  harness.failWritesWith = 0;
  harness.loop.advance(SaveTracker::kRetryInterval);
  EXPECT_EQ(harness.app().saveTracker().notice(), "");
  // Until now the file still said inProgress, so finding the failed state in it proves that the
  // retry wrote the repair.
  EXPECT_NE(readTextFile(downloadsPath()).find("\"failed\""), std::string::npos);
}

TEST_F(SaveFailuresTest, ClearingTheHistoryEndsItsFailure) {
  harness.failWritesWith = ENOSPC;
  harness.app().history().recordVisit("https://visited.example/", 1);
  harness.loop.advance(kPastTheDebounce);
  ASSERT_NE(tracker().notice(), "");
  // The disk is still full here, so the notice goes because of the clearing itself and not through
  // a good write.
  harness.run(harness.app().history().clear());
  EXPECT_EQ(tracker().notice(), "");
  // With writes working again, a retry left over from before would succeed and create the file,
  // which the last check rules out.
  harness.failWritesWith = 0;
  harness.loop.advance(SaveTracker::kRetryInterval);
  EXPECT_FALSE(std::filesystem::exists(historyPath())) << "no retry brings it back";
}

}  // namespace
}  // namespace quill

namespace quill {
namespace {

// Quits the app while its saves are in different states: still waiting for their delay, already
// handed to the worker, or failed earlier.
class ExitFlushTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    harness.start();
    harness.run(harness.app().browserController().openTile("https://a.example/"));
    // Lets the saves of the opened tile finish, so that what is pending at the quit comes from the
    // test's own changes.
    harness.loop.advance(milliseconds(500));
  }
  std::string tileId() { return *harness.app().tileManager().activeTileId(); }
  // The changes of the last moment before quitting, each with its save still pending.
  void changeEverythingJustBeforeQuitting() {
    harness.app().history().recordVisit("https://late.example/", 1);
    harness.app().pageTools().setZoom(tileId(), 1.5);
    harness.app().sitePermissions().change(1, "https://a.example", "notifications",
                                           PermissionDecision::allow);
    harness.host.sessionStates[tileId()] = "late state";
    harness.host.sendEvent("pageScrolled", Value::map({{"tileId", tileId()}}));
    // Saved as part of the session, so the session too has something pending.
    harness.app().uiVisibility().hideBars();
  }

  AppHarness harness;
};

TEST_F(ExitFlushTest, QuittingWritesEverySaveStillPending) {
  changeEverythingJustBeforeQuitting();
  // No time passes: every debounce is still running when the quit comes.
  EXPECT_TRUE(harness.run(harness.app().session().onExitRequested()));
  EXPECT_NE(readTextFile(historyPath()).find("https://late.example/"), std::string::npos);
  EXPECT_NE(readTextFile(SiteZoomStore::path()).find("a.example"), std::string::npos);
  EXPECT_NE(readTextFile(sitePermissionsPath()).find("https://a.example"), std::string::npos);
  const TilePtr tile = harness.app().tileManager().activeTile();
  // The quit has to fetch this state from the host as well as write it, since no time has passed
  // for the capture delay either.
  EXPECT_EQ(readTextFile(tileStatePath(tile->stateKey)), "late state");
  const auto saved = harness.run(loadSession(harness.files));
  ASSERT_TRUE(saved);
  EXPECT_FALSE(saved->barsVisible);
}

// The history's delay ended just before the quit: its write is on the worker, not pending.
TEST_F(ExitFlushTest, QuittingWaitsForAWriteAlreadyOnTheWorker) {
  harness.app().history().recordVisit("https://late.example/", 1);
  // While this is set, file work is collected in heldFileWork instead of being run, like a worker
  // that is slow to finish.
  harness.holdFileWork = true;
  harness.loop.advance(milliseconds(500));
  // The history's write has left its delay and stands at the worker. Without this check the test
  // could pass with the write still merely pending.
  ASSERT_EQ(harness.heldFileWork.size(), 1u);
  // Later file work runs freely again, but the write already held stays held until it is released
  // below.
  harness.holdFileWork = false;
  // Kept as a task and not run to its end at once, so that the test can look at it while the write
  // is held.
  Task<bool> quitting = harness.app().session().onExitRequested();
  harness.loop.advance(milliseconds(500));
  EXPECT_FALSE(quitting.isReady()) << "the history's write has not ended";
  harness.releaseHeldFileWork();
  EXPECT_TRUE(harness.run(std::move(quitting)));
  EXPECT_NE(readTextFile(historyPath()).find("https://late.example/"), std::string::npos);
}

TEST_F(ExitFlushTest, QuittingWritesWhatFailedBeforeAndLogsWhatFailsThen) {
  harness.failWritesWith = ENOSPC;
  harness.app().history().recordVisit("https://while-full.example/", 1);
  harness.loop.advance(milliseconds(500));
  ASSERT_NE(harness.app().saveTracker().notice(), "");
  // Room again, before the retry is due: quitting saves it.
  harness.failWritesWith = 0;
  // The history is no longer waiting for a delay, its save having been tried and failed, so a quit
  // that looked only at running delays would lose the visit.
  EXPECT_TRUE(harness.run(harness.app().session().onExitRequested()));
  EXPECT_NE(readTextFile(historyPath()).find("https://while-full.example/"), std::string::npos);

  // Still full at the quit: each save says so, once, and the quit goes on.
  changeEverythingJustBeforeQuitting();
  // No time has passed since the changes, so none of them has been written yet and all the
  // attempts meet the full disk during the quit.
  harness.failWritesWith = ENOSPC;
  testing::LogCapture log;
  // The quit still answers true: a save that fails is reported, but does not keep the app open.
  EXPECT_TRUE(harness.run(harness.app().session().onExitRequested()));
  for (const char* what :
       {"Saving the session failed: ", "Saving the history failed: ",
        "Saving the site permissions failed: ", "Saving the sites' zoom levels failed: ",
        "Saving a tile's back and forward list failed: "}) {
    const auto count =
        std::count_if(log.lines().begin(), log.lines().end(),
                      [&](const std::string& line) { return line.rfind(what, 0) == 0; });
    EXPECT_EQ(count, 1) << what;
  }
}

}  // namespace
}  // namespace quill
