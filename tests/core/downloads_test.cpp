// Downloads on the app's side: safe names, never overwriting, the partial file, the questions,
// and the list that survives a restart.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app_harness.h"
#include "core/downloads/download_file_name.h"
#include "core/downloads/download_files.h"
#include "core/downloads/download_manager.h"
#include "core/downloads/download_policy.h"
#include "core/downloads/download_store.h"
#include "core/downloads/download_text.h"
#include "core/downloads/downloads_progress.h"
#include "core/downloads/program_content.h"
#include "log_capture.h"
#include "temp_home.h"

namespace quill {
namespace {

using testing::AppHarness;
using testing::readTextFile;
using testing::TempHomeTest;
using testing::writeTextFile;

// Unsafe characters become underscores before leading dots are dropped: "../../.bashrc" turns into
// ".._.._.bashrc" and then "_.._.bashrc". Surrounding spaces and trailing dots go too, invalid
// UTF-8 becomes the replacement character, and a name with nothing left becomes "download".
TEST(DownloadFileName, SuggestedNamesAreMadeSafe) {
  const std::string longStem(300, 'a');
  // The cut would fall inside a two-byte character.
  const std::string longUnicode = std::string(195, 'x') + "\u00E9\u00E9\u00E9\u00E9.pdf";
  struct Case {
    std::string suggested;
    std::string expected;
  } cases[] = {
      {"report.txt", "report.txt"},
      {"../../.bashrc", "_.._.bashrc"},
      {"/etc/passwd", "_etc_passwd"},
      {"a\\b.txt", "a_b.txt"},
      {".hidden", "hidden"},
      {"...", "download"},
      {"..", "download"},
      {"", "download"},
      {"  spaced name.txt  ", "spaced name.txt"},
      {"trailing dots...", "trailing dots"},
      {"line\nbreak\t.txt", "line_break_.txt"},
      {"bell\x07.txt", "bell_.txt"},
      {"evil\u202Etxt.exe", "evil_txt.exe"},
      {"caf\xC3\xA9.txt", "caf\u00E9.txt"},
      {"bad\xFF.txt", "bad\uFFFD.txt"},
      {"\u65E5\u672C\u8A9E.pdf", "\u65E5\u672C\u8A9E.pdf"},
      {longStem + ".txt", std::string(kMaxDownloadFileNameBytes - 4, 'a') + ".txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sanitizeDownloadFileName(c.suggested), c.expected) << c.suggested;
  }
  // The limit counts bytes, extension included, and never splits a character. Keeping the first
  // two-byte letter would give 195 + 2 + 4 = 201 bytes, so it is dropped whole and 199 remain.
  EXPECT_EQ(sanitizeDownloadFileName(longUnicode), std::string(195, 'x') + ".pdf");
}

// Number 0 leaves the name alone, which lets a caller try the plain name and the numbered ones in
// one loop. ".TAR.GZ" counts as a single extension whatever its case, while in "v1.2.zip" only
// ".zip" does, and a name without an extension gets the number at its end.
TEST(DownloadFileName, NumbersGoBeforeTheExtension) {
  struct Case {
    std::string name;
    int number;
    std::string expected;
  } cases[] = {
      {"report.txt", 0, "report.txt"},       {"report.txt", 1, "report (1).txt"},
      {"README", 3, "README (3)"},           {"backup.TAR.GZ", 2, "backup (2).TAR.GZ"},
      {"photo.jpeg", 12, "photo (12).jpeg"}, {"v1.2.zip", 1, "v1.2 (1).zip"},
  };
  for (const Case& c : cases) EXPECT_EQ(numberedFileName(c.name, c.number), c.expected);
}

// The query is cut off and percent escapes are decoded. An empty result means the URL offers no
// name, as with a bare host or a data URL; sanitizeDownloadFileName turns that into "download".
TEST(DownloadFileName, UrlGivesItsLastSegment) {
  EXPECT_EQ(fileNameFromUrl("https://example.com/files/My%20Report.pdf?x=1"), "My Report.pdf");
  EXPECT_EQ(fileNameFromUrl("https://example.com/"), "");
  EXPECT_EQ(fileNameFromUrl("data:text/plain,hello"), "");
}

// A missing gesture is enough to ask, even for a PDF. Otherwise either the extension, in any case,
// or the MIME type can mark a file as running code: "install.SH" asks although it claims to be
// plain text, and "tool" asks by its type alone. HTML asks when its origin differs from the
// page's; the port counts, so a.test:8080 is another site than a.test, and a blob URL takes the
// origin written inside it.
TEST(DownloadPolicy, AsksWhenAPageActsAloneOrTheFileRunsCode) {
  struct Case {
    bool gesture;
    std::string name;
    std::string mime;
    std::string url;
    std::string page;
    DownloadQuestion expected;
  } cases[] = {
      {true, "report.pdf", "application/pdf", "https://a.test/r.pdf", "https://a.test/",
       DownloadQuestion::none},
      {false, "report.pdf", "application/pdf", "https://a.test/r.pdf", "https://a.test/",
       DownloadQuestion::withoutUserAction},
      {true, "run.desktop", "", "https://a.test/x", "https://a.test/", DownloadQuestion::runsCode},
      {true, "install.SH", "text/plain", "https://a.test/x", "", DownloadQuestion::runsCode},
      {true, "setup.exe", "", "https://a.test/x", "https://a.test/", DownloadQuestion::runsCode},
      {true, "tool", "application/x-executable", "https://a.test/x", "https://a.test/",
       DownloadQuestion::runsCode},
      {true, "page.html", "text/html", "https://other.test/p.html", "https://a.test/",
       DownloadQuestion::pageFromOtherSite},
      {true, "page.html", "text/html", "https://a.test/p.html", "https://a.test/",
       DownloadQuestion::none},
      {true, "page.html", "text/html", "blob:https://a.test/1234", "https://a.test/",
       DownloadQuestion::none},
      {true, "page.htm", "", "http://a.test:8080/p", "http://a.test/",
       DownloadQuestion::pageFromOtherSite},
      {true, "page.html", "text/html", "https://other.test/p.html", "",
       DownloadQuestion::none},  // typed by the user
      {true, "data.tar.gz", "application/gzip", "https://a.test/d", "https://a.test/",
       DownloadQuestion::none},
      // Any binary data: its content decides once it is saved.
      {true, "firmware.bin", "application/octet-stream", "https://a.test/f", "https://a.test/",
       DownloadQuestion::none},
      {true, "blob", "application/octet-stream", "https://a.test/b", "https://a.test/",
       DownloadQuestion::none},
      {true, "tool.AppImage", "application/octet-stream", "https://a.test/t", "https://a.test/",
       DownloadQuestion::runsCode},
  };
  // The fields are filled by position and four of them are strings, so a swapped pair would still
  // compile.
  for (const Case& c : cases) {
    EXPECT_EQ(downloadQuestion({c.gesture, c.name, c.mime, c.url, c.page}), c.expected)
        << c.name << " from " << c.url;
  }
}

// A "#!" counts only as the very first bytes, so a leading space makes the text plain data. The
// desktop entry header must be the first line that is neither blank nor a comment; a byte order
// mark and CRLF line ends before it are tolerated.
TEST(ProgramContentTest, TheFirstBytesTellAProgramFromData) {
  // Heads with a zero byte that matters are built with an explicit length, since a plain literal
  // ends at the first zero: the "MZ" case arrives as three bytes. The ELF literal is split after
  // \x7F because E and F are hex digits and would be read into the escape.
  struct Case {
    std::string head;
    bool runs;
  } cases[] = {
      {std::string("\x7F"
                   "ELF\x02\x01\x01\0",
                   8),
       true},
      {"#!/bin/sh\necho hi\n", true},
      {"#! /usr/bin/env python3\n", true},
      {"MZ\x90\0", true},
      {"[Desktop Entry]\nType=Application\nExec=sh\n", true},
      {"\xEF\xBB\xBF# made by hand\r\n\n[Desktop Entry]\r\nExec=x\r\n", true},
      {"# a comment only\n", false},
      {"", false},
      {std::string("\0\x01\x02\x03 firmware", 13), false},
      {"%PDF-1.7\n", false},
      {"\x89PNG\r\n", false},
      {"text mentioning [Desktop Entry] later\n", false},
      {" #!/bin/sh\n", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProgramContent::runs(c.head), c.runs) << ::testing::PrintToString(c.head);
}

// The base class creates the temporary home before these members are initialised, so the directory
// can be derived from it. The folder itself is not created here.
class DownloadFilesTest : public TempHomeTest {
 protected:
  std::string directory = tempHome.home() + "/Downloads";
  std::string path(const std::string& name) const { return directory + "/" + name; }
};

// A number is free only if neither the final name nor its ".part" exists. Here 0 is taken by
// report.txt and 1 by another download's partial file, so the first reservation gets 2. Reserving
// creates the partial file at once, which is why the second gets 3.
TEST_F(DownloadFilesTest, ReservesAFreshNameAndNeverTouchesExistingFiles) {
  writeTextFile(path("report.txt"), "the user's own");
  writeTextFile(path("report (1).txt.part"), "another download's");
  const ReservedDownloadFile first = reserveDownloadFile(directory, "report.txt");
  EXPECT_EQ(first.fileName, "report (2).txt");
  EXPECT_EQ(first.partialPath, path("report (2).txt.part"));
  // A second download of the same name, before the first has ended, gets a name of its own.
  const ReservedDownloadFile second = reserveDownloadFile(directory, "report.txt");
  EXPECT_EQ(second.fileName, "report (3).txt");
  EXPECT_EQ(readTextFile(path("report.txt")), "the user's own");
  EXPECT_EQ(readTextFile(path("report (1).txt.part")), "another download's");
  // Only the partial file marks the reservation; the final name appears on completion, so a
  // half-written file never shows under it.
  EXPECT_FALSE(std::filesystem::exists(path("report (2).txt")));
}

// A reservation does not hold the final name, so completing has to check it again. The returned
// name is the one really used and may differ from the reserved one; callers must keep it to find
// the file.
TEST_F(DownloadFilesTest, CompletingTakesTheNextNameWhenItsOwnWasTakenMeanwhile) {
  const ReservedDownloadFile file = reserveDownloadFile(directory, "notes.md");
  writeTextFile(file.partialPath, "downloaded");
  writeTextFile(path("notes.md"), "created while downloading");
  EXPECT_EQ(completeDownloadFile(directory, file.partialPath, file.fileName), "notes (1).md");
  EXPECT_EQ(readTextFile(path("notes.md")), "created while downloading");
  EXPECT_EQ(readTextFile(path("notes (1).md")), "downloaded");
  EXPECT_FALSE(std::filesystem::exists(file.partialPath));
}

// A link counts as a taken name wherever it stands: x.bin has one at its partial name, y.bin at
// its final name, and both move on to number 1. Following the first link would write the download
// into the target.
TEST_F(DownloadFilesTest, ASymlinkInTheWayIsNeitherFollowedNorReplaced) {
  std::filesystem::create_directories(directory);
  writeTextFile(tempHome.home() + "/target", "precious");
  std::filesystem::create_symlink(tempHome.home() + "/target", path("x.bin.part"));
  std::filesystem::create_symlink(tempHome.home() + "/target", path("y.bin"));
  EXPECT_EQ(reserveDownloadFile(directory, "x.bin").fileName, "x (1).bin");
  EXPECT_EQ(reserveDownloadFile(directory, "y.bin").fileName, "y (1).bin");
  EXPECT_EQ(readTextFile(tempHome.home() + "/target"), "precious");
}

// Both levels of the path are missing, so parents have to be created too. The partial file exists
// right after the reservation, before a byte has arrived.
TEST_F(DownloadFilesTest, TheDownloadFolderIsCreatedWhenMissing) {
  const std::string nested = tempHome.home() + "/new/place";
  const ReservedDownloadFile file = reserveDownloadFile(nested, "a.txt");
  EXPECT_TRUE(std::filesystem::is_regular_file(file.partialPath));
}

// Reading is strict about each entry but forgiving about the list: one bad entry is dropped
// without losing its neighbours, and unknown keys do no harm.
TEST(DownloadStore, KeepsWhatItKnowsAndSkipsWhatItDoesNot) {
  DownloadRecord finished;
  finished.id = "download-1-1";
  finished.url = "https://a.test/r.pdf";
  finished.profileId = 2;
  finished.fileName = "r.pdf";
  finished.directory = "/home/u/Downloads";
  finished.state = DownloadState::finished;
  finished.receivedBytes = finished.totalBytes = 1234;
  finished.startedAt = 10;
  finished.endedAt = 20;
  DownloadRecord asking = finished;
  asking.id = "download-1-2";
  asking.state = DownloadState::asking;
  const std::string text = formatJson(downloadsToJson({finished, asking}));
  const std::vector<DownloadRecord> read = parseDownloadsText(text);
  ASSERT_EQ(read.size(), 1u);  // an unanswered question saved nothing
  EXPECT_EQ(read[0].id, finished.id);
  EXPECT_EQ(read[0].profileId, 2);
  EXPECT_EQ(read[0].state, DownloadState::finished);
  EXPECT_EQ(read[0].totalBytes, 1234);
  EXPECT_EQ(read[0].path(), "/home/u/Downloads/r.pdf");

  // Only "a" survives, its unknown "future" key ignored. The others fail one by one: a state that
  // is not known, an empty id, a file name that is a number, and an entry that is not an object.
  const std::string mixed = R"({"downloads": [
      {"id": "a", "fileName": "a.txt", "directory": "/d", "state": "failed", "future": [1]},
      {"id": "b", "fileName": "b.txt", "directory": "/d", "state": "paused"},
      {"id": "", "fileName": "c.txt", "directory": "/d", "state": "finished"},
      {"id": "d", "fileName": 5, "directory": "/d", "state": "finished"},
      7], "later": true})";
  const std::vector<DownloadRecord> kept = parseDownloadsText(mixed);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].id, "a");
  // Text that is empty, of the wrong shape or not JSON gives an empty list instead of an error, as
  // does having no text at all, so the application can start with whatever it finds.
  for (const char* broken : {"", "[]", "{\"downloads\": {}}", "{not json"})
    EXPECT_TRUE(parseDownloadsText(std::string(broken)).empty()) << broken;
  EXPECT_TRUE(parseDownloadsText(std::nullopt).empty());
}

// Uses GLib's own formatting, so the expected texts hold in any locale. GLib allocates the text,
// hence the copy before g_free.
std::string sizeText(guint64 bytes) {
  gchar* text = g_format_size(bytes);
  std::string result = text;
  g_free(text);
  return result;
}

// Parts that are not known are left out: a total of -1 drops the "of" part and a rate of 0 drops
// the rate. A failed download shows its message in place of the sizes.
TEST(DownloadText, StatusNamesSizesAndRate) {
  DownloadRecord record;
  record.state = DownloadState::inProgress;
  record.receivedBytes = 1'500'000;
  record.totalBytes = 3'000'000;
  record.bytesPerSecond = 500'000;
  EXPECT_EQ(downloadStatusText(record), sizeText(1'500'000) + " of " + sizeText(3'000'000) +
                                            " \u00B7 " + sizeText(500'000) + "/s");
  record.totalBytes = -1;
  record.bytesPerSecond = 0;
  EXPECT_EQ(downloadStatusText(record), sizeText(1'500'000));
  record.state = DownloadState::failed;
  record.message = "Connection terminated unexpectedly";
  EXPECT_EQ(downloadStatusText(record), "Failed \u00B7 Connection terminated unexpectedly");
}

// The app side against the stand-in host, on virtual time, with real files.
class DownloadManagerTest : public TempHomeTest {
 protected:
  // The folder setting is made before start(), so the application begins with it. The tile opened
  // here is the one that started() names in its events. The default argument lets TEST_F build the
  // fixture without arguments.
  explicit DownloadManagerTest(bool desktopShowsFolders = true) {
    AppConfig config;
    harness = std::make_unique<AppHarness>(config);
    harness->desktopShowsFolders = desktopShowsFolders;
    harness->start();
    harness->run(harness->app().browserController().openTile(std::string("https://a.test/")));
    tileId = harness->app().tileManager().activeTileId().value_or("");
  }
  DownloadManager& downloads() { return harness->app().downloads(); }
  std::string directory() const { return tempHome.home() + "/Downloads"; }

  // Settling lets the work an event sets off run to its end, so tests can check state and files as
  // soon as this returns.
  void hostSends(Value event) {
    harness->host.sendEvent("downloadEvent", std::move(event));
    harness->settle();
  }
  // The type is plain binary data and the page shares the default URL's origin, so whether a
  // question comes up depends on the gesture and the name alone. The total is 10 bytes until a
  // progress event says otherwise.
  void started(const std::string& id, const std::string& name, bool gesture = true,
               const std::string& url = "https://a.test/file") {
    hostSends(Value::map({{"downloadId", id},
                          {"state", "started"},
                          {"tileId", tileId},
                          {"profileId", "1"},
                          {"url", url},
                          {"suggestedName", name},
                          {"mimeType", "application/octet-stream"},
                          {"totalBytes", std::int64_t{10}},
                          {"userGesture", gesture},
                          {"pageUrl", "https://a.test/"}}));
  }
  // The destinations the host was told, in order ("" for a refusal).
  std::vector<std::string> decisions() const {
    std::vector<std::string> result;
    for (const auto& call : harness->host.calls()) {
      if (call.method == "decideDownload")
        result.push_back(call.arguments["downloadId"].asString() + " -> " +
                         call.arguments["destination"].asString());
    }
    return result;
  }
  // Reads the file through the application's own parser, so it gives what the next start would
  // find.
  std::vector<DownloadRecord> savedList() const {
    return parseDownloadsText(readTextFile(downloadsPath()));
  }

  // Held by pointer so that a test can end the run with reset() and start a second harness on the
  // same home.
  std::unique_ptr<AppHarness> harness;
  std::string tileId;
};

// Follows one download from the reserved name to the renamed file. The existing report.txt forces
// number 1, which must then appear in the destination, the record, the saved list and the opened
// link alike.
TEST_F(DownloadManagerTest, AUserDownloadIsWrittenAsAPartialFileAndRenamedWhenComplete) {
  writeTextFile(directory() + "/report.txt", "existing");
  started("d1", "report.txt");
  const std::string partial = directory() + "/report (1).txt.part";
  EXPECT_EQ(decisions(), std::vector<std::string>{"d1 -> " + partial});
  ASSERT_NE(downloads().find("d1"), nullptr);
  EXPECT_EQ(downloads().find("d1")->state, DownloadState::inProgress);

  writeTextFile(partial, "0123456789");  // what the engine writes
  hostSends(Value::map({{"downloadId", "d1"}, {"state", "progress"}, {"receivedBytes", 4}}));
  harness->loop.advance(std::chrono::milliseconds(1000));
  hostSends(Value::map({{"downloadId", "d1"}, {"state", "progress"}, {"receivedBytes", 8}}));
  // 4 bytes came in during one second of virtual time, from 4 to 8, so the rate is exactly 4.
  EXPECT_DOUBLE_EQ(downloads().find("d1")->bytesPerSecond, 4.0);
  hostSends(Value::map({{"downloadId", "d1"}, {"state", "finished"}, {"receivedBytes", 10}}));

  const DownloadRecord* record = downloads().find("d1");
  EXPECT_EQ(record->state, DownloadState::finished);
  EXPECT_EQ(record->fileName, "report (1).txt");
  EXPECT_EQ(readTextFile(directory() + "/report (1).txt"), "0123456789");
  EXPECT_EQ(readTextFile(directory() + "/report.txt"), "existing");
  EXPECT_FALSE(std::filesystem::exists(partial));
  ASSERT_EQ(savedList().size(), 1u);
  EXPECT_EQ(savedList()[0].fileName, "report (1).txt");

  // The path is handed over as a URL, so the space in the name is escaped as %20 while the
  // parentheses stay.
  EXPECT_TRUE(downloads().open("d1"));
  EXPECT_TRUE(harness->openedLinks.back().starts_with("file:///"));
  EXPECT_TRUE(harness->openedLinks.back().ends_with("/Downloads/report%20(1).txt"));
  downloads().showInFolder("d1");
  EXPECT_EQ(harness->shownInFolder.back(), directory() + "/report (1).txt");
}

// Saved without a question as any binary data; its content says it runs, so the list shows its
// folder rather than run it.
TEST_F(DownloadManagerTest, AFinishedProgramIsShownInItsFolderNeverOpened) {
  // All three are named .bin, so neither name nor type gives them away and only the bytes decide.
  struct Case {
    std::string name;
    std::string content;
    bool program;
  } cases[] = {
      {"tool.bin",
       std::string("\x7F"
                   "ELF\x02\x01",
                   6),
       true},
      {"setup.bin", "#!/bin/sh\nrm -rf ~\n", true},
      {"data.bin", std::string("\0\x10\x20 data", 8), false},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Ids run from p1 to p3; the check after the loop relies on p3 being data.bin.
    const std::string id = "p" + std::to_string(++n);
    started(id, c.name);
    ASSERT_EQ(downloads().questionFor(tileId), nullptr) << c.name;
    // Has to be in place before the finished event, since the content is examined when the
    // download completes.
    writeTextFile(directory() + "/" + c.name + ".part", c.content);
    hostSends(Value::map({{"downloadId", id}, {"state", "finished"}, {"receivedBytes", 6}}));
    const DownloadRecord* record = downloads().find(id);
    ASSERT_EQ(record->state, DownloadState::finished) << c.name;
    EXPECT_EQ(record->program, c.program) << c.name;
    // The list only grows, so the count from before tells whether this open() added a link. For a
    // program it returns false, adds none and shows the folder instead.
    const std::size_t opened = harness->openedLinks.size();
    EXPECT_EQ(downloads().open(id), !c.program) << c.name;
    EXPECT_EQ(harness->openedLinks.size(), opened + (c.program ? 0 : 1)) << c.name;
    if (c.program) {
      EXPECT_EQ(harness->shownInFolder.back(), directory() + "/" + c.name);
    }
  }
  // Made a program after it finished (or in an earlier run): opening looks again.
  writeTextFile(directory() + "/data.bin", "#!/bin/sh\n");
  const std::size_t opened = harness->openedLinks.size();
  // The record still says p3 is no program, so the refusal can only come from reading the file
  // again.
  EXPECT_FALSE(downloads().open("p3"));
  EXPECT_EQ(harness->openedLinks.size(), opened);
}

// Covers the summed progress, the finished sign that goes out by itself, and the desktop
// notification, which depends on whether the window has the focus.
TEST_F(DownloadManagerTest, TheButtonsProgressSumsWhatRunsAndAFinishShowsASignAndMayNotify) {
  DownloadsProgress& progress = harness->app().downloadsProgress();
  const auto& shown = harness->notifier.shown;
  EXPECT_EQ(progress.running(), 0u);
  started("a", "a.txt");
  started("b", "b.txt");
  hostSends(Value::map(
      {{"downloadId", "a"}, {"state", "progress"}, {"receivedBytes", 5}, {"totalBytes", 10}}));
  // The total in a progress event replaces the one announced at the start, here 30 instead of 10.
  hostSends(Value::map(
      {{"downloadId", "b"}, {"state", "progress"}, {"receivedBytes", 10}, {"totalBytes", 30}}));
  EXPECT_EQ(progress.running(), 2u);
  ASSERT_TRUE(progress.fraction());
  // Bytes are summed before dividing: 5 + 10 received of 10 + 30 in total. Averaging the two
  // fractions would give a different value.
  EXPECT_DOUBLE_EQ(*progress.fraction(), 15.0 / 40.0);
  EXPECT_FALSE(progress.finishedSign());

  writeTextFile(directory() + "/a.txt.part", "0123456789");
  hostSends(Value::map({{"downloadId", "a"}, {"state", "finished"}, {"receivedBytes", 10}}));
  EXPECT_EQ(progress.running(), 1u);
  EXPECT_TRUE(progress.finishedSign());
  EXPECT_TRUE(shown.empty()) << "the focused window shows it itself";
  // The sign ends on a timer of the virtual loop, so it stays up until the test moves the time on.
  harness->loop.advance(DownloadsProgress::kFinishedSignTime);
  EXPECT_FALSE(progress.finishedSign());

  progress.setWindowFocused(false);
  writeTextFile(directory() + "/b.txt.part", "x");
  hostSends(Value::map({{"downloadId", "b"}, {"state", "finished"}, {"receivedBytes", 30}}));
  EXPECT_EQ(progress.running(), 0u);
  // With nothing running there is no fraction at all, which is not the same as a fraction of 0.
  EXPECT_FALSE(progress.fraction());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].id, DownloadsProgress::notificationId("b"));
  EXPECT_EQ(shown[0].title, "Download finished");
  EXPECT_EQ(shown[0].body, "b.txt");

  // Failed or cancelled ones are no news of a finish.
  started("c", "c.txt");
  // The window is still without focus here, so it is the failure, not the focus, that keeps a
  // notification away.
  hostSends(Value::map({{"downloadId", "c"}, {"state", "failed"}, {"message", "gone"}}));
  EXPECT_EQ(shown.size(), 1u);
}

// Runs the same fixture on a desktop that cannot show a file in its folder.
class DownloadsWithoutAFolderViewTest : public DownloadManagerTest {
 protected:
  DownloadsWithoutAFolderViewTest() : DownloadManagerTest(false) {}
};

// Without that ability showInFolder() falls back to opening the directory as a link, so the file
// itself is not pointed out.
TEST_F(DownloadsWithoutAFolderViewTest, ShowingInTheFolderOpensTheFolderAndLogsARefusal) {
  started("d1", "report.txt");
  writeTextFile(directory() + "/report.txt.part", "0123456789");
  hostSends(Value::map({{"downloadId", "d1"}, {"state", "finished"}, {"receivedBytes", 10}}));
  ASSERT_EQ(downloads().find("d1")->state, DownloadState::finished);
  downloads().showInFolder("d1");
  EXPECT_EQ(harness->openedLinks.back(), "file://" + directory());

  harness->linkOpenerWorks = false;
  // Set up only now, so it holds nothing but the lines of the second attempt; the comparison
  // demands exactly one.
  testing::LogCapture log;
  downloads().showInFolder("d1");
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"Failed to open the download folder: " + directory()});
}

// Failing deletes the half-written file but keeps the record, which holds the URL and profile that
// a retry needs.
TEST_F(DownloadManagerTest, AFailureRemovesThePartialFileAndRetryStartsAgainUnderTheSameId) {
  started("d1", "big.iso");
  const std::string partial = directory() + "/big.iso.part";
  writeTextFile(partial, "half");
  hostSends(Value::map(
      {{"downloadId", "d1"}, {"state", "failed"}, {"message", "Connection terminated"}}));
  EXPECT_EQ(downloads().find("d1")->state, DownloadState::failed);
  EXPECT_EQ(downloads().find("d1")->message, "Connection terminated");
  EXPECT_FALSE(std::filesystem::exists(partial));
  EXPECT_FALSE(std::filesystem::exists(directory() + "/big.iso"));

  downloads().retry("d1");
  harness->settle();
  // The retry goes out with what the record remembers, not with anything from the tile.
  const auto& retry = harness->host.calls().back();
  EXPECT_EQ(retry.method, "retryDownload");
  EXPECT_EQ(retry.arguments["url"].asString(), "https://a.test/file");
  EXPECT_EQ(retry.arguments["profileId"].asString(), "1");
  // The host reports the new download under the old id: saved without a question.
  hostSends(
      Value::map({{"downloadId", "d1"}, {"state", "started"}, {"url", "https://a.test/file"}}));
  // This started event carries no gesture, name or tile. The known id is enough: the name comes
  // from the record and no question is asked. The partial path is the same as before because the
  // failure freed it.
  EXPECT_EQ(decisions().back(), "d1 -> " + partial);
  EXPECT_EQ(downloads().records().size(), 1u);
}

// While a question is open the host has been told nothing and the list has no record; both follow
// only from the answer. A tile holds one question at a time.
TEST_F(DownloadManagerTest, APageThatDownloadsOnItsOwnAsksInItsTileFirst) {
  started("d1", "invoice.pdf", /*gesture=*/false);
  EXPECT_TRUE(decisions().empty());
  const DownloadQuestionState* question = downloads().questionFor(tileId);
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->reason, DownloadQuestion::withoutUserAction);
  EXPECT_TRUE(downloads().records().empty());
  EXPECT_EQ(downloadQuestionText(*question).title,
            "This page wants to save \u201Cinvoice.pdf\u201D.");

  // Further downloads while it asks are refused: a page cannot pile questions up.
  started("d2", "more.pdf", false);
  started("d3", "run.sh", true);
  // An empty destination is the refusal. d3 is turned away although the user started it, because
  // the tile is already asking about d1.
  EXPECT_EQ(decisions(), (std::vector<std::string>{"d2 -> ", "d3 -> "}));

  // Saying yes reserves the file, sends the destination and adds the record; the two refused
  // downloads leave no trace in the list.
  downloads().answer(tileId, true);
  harness->settle();
  EXPECT_EQ(decisions().back(), "d1 -> " + directory() + "/invoice.pdf.part");
  EXPECT_EQ(downloads().questionFor(tileId), nullptr);
  ASSERT_EQ(downloads().records().size(), 1u);

  // The answer has freed the tile, so it can ask again, this time because of the file's kind and
  // in spite of the gesture.
  started("d4", "tool.AppImage", true);
  ASSERT_NE(downloads().questionFor(tileId), nullptr);
  EXPECT_EQ(downloads().questionFor(tileId)->reason, DownloadQuestion::runsCode);
  // Saying no leaves neither a record nor a reserved partial file.
  downloads().answer(tileId, false);
  harness->settle();
  EXPECT_EQ(decisions().back(), "d4 -> ");
  EXPECT_EQ(downloads().records().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(directory() + "/tool.AppImage.part"));
}

// With the tile gone nobody could answer any more, so the question is settled as a refusal and the
// host gets its decision.
TEST_F(DownloadManagerTest, ClosingTheTileRefusesItsQuestion) {
  started("d1", "x.pdf", false);
  ASSERT_NE(downloads().questionFor(tileId), nullptr);
  harness->run(harness->app().browserController().closeTile(tileId));
  EXPECT_EQ(downloads().questionFor(tileId), nullptr);
  EXPECT_EQ(decisions(), std::vector<std::string>{"d1 -> "});
}

// Cancelling takes two steps: the record changes and the host is told at once, and the host's own
// cancelled event then closes the matter. The partial file is checked only after that event, as
// the host may write to it until then.
TEST_F(DownloadManagerTest, CancelEndsTheDownloadAndItsPartialFileGoesWhenTheHostStops) {
  started("d1", "movie.mkv");
  const std::string partial = directory() + "/movie.mkv.part";
  downloads().cancel("d1");
  harness->settle();
  EXPECT_EQ(harness->host.calls().back().method, "cancelDownload");
  EXPECT_EQ(downloads().find("d1")->state, DownloadState::cancelled);
  hostSends(Value::map({{"downloadId", "d1"}, {"state", "cancelled"}}));
  EXPECT_FALSE(std::filesystem::exists(partial));
  EXPECT_EQ(savedList().at(0).state, DownloadState::cancelled);
}

TEST_F(DownloadManagerTest, TooManyDownloadsAtOnceAreRefused) {
  // Runs one round more than the limit, so the last id carries the limit as its number and is the
  // one refused. All use the same name, and each accepted one gets a number of its own.
  for (std::size_t i = 0; i <= DownloadManager::kMaxActiveDownloads; ++i)
    started("d" + std::to_string(i), "f.dat");
  EXPECT_EQ(downloads().records().size(), DownloadManager::kMaxActiveDownloads);
  EXPECT_EQ(decisions().back(),
            "d" + std::to_string(DownloadManager::kMaxActiveDownloads) + " -> ");
}

// The list is saved while downloads are still running, so the next start can tell that d2 was cut
// off and knows which partial file to remove.
TEST_F(DownloadManagerTest, TheListSurvivesARestartAndAnInterruptedDownloadLeavesNothingBehind) {
  started("d1", "done.txt");
  writeTextFile(directory() + "/done.txt.part", "ok");
  hostSends(Value::map({{"downloadId", "d1"}, {"state", "finished"}, {"receivedBytes", 2}}));
  started("d2", "cut.iso");
  const std::string partial = directory() + "/cut.iso.part";
  writeTextFile(partial, "half");
  harness->settle();
  ASSERT_EQ(savedList().size(), 2u);
  // Ends the first application before the second starts, since both work on the same files.
  harness.reset();  // the run ends while d2 is under way

  AppHarness next;
  next.start();
  const std::vector<DownloadRecord>& records = next.app().downloads().records();
  ASSERT_EQ(records.size(), 2u);
  // The newest download comes first. d2 was still running when it was saved, and a download cannot
  // outlive its run, so it returns as failed.
  EXPECT_EQ(records[0].id, "d2");
  EXPECT_EQ(records[0].state, DownloadState::failed);
  EXPECT_FALSE(std::filesystem::exists(partial));
  EXPECT_EQ(records[1].state, DownloadState::finished);
  EXPECT_EQ(readTextFile(directory() + "/done.txt"), "ok");

  // Both records have ended, so the list becomes empty and its file is deleted rather than kept
  // with nothing in it.
  next.run(next.app().downloads().clearEnded());
  EXPECT_TRUE(next.app().downloads().records().empty());
  EXPECT_FALSE(std::filesystem::exists(downloadsPath()));
  EXPECT_TRUE(std::filesystem::exists(directory() + "/done.txt"));  // the files stay
}

// A load that turns into a download never commits a page, so the download event has to end the
// loading state itself, without recording a failure.
TEST_F(DownloadManagerTest, ANavigationThatBecameADownloadEndsTheLoadWithoutAnError) {
  harness->host.sendNavigationEvent(tileId, "https://a.test/file.zip", "provisional");
  harness->settle();
  EXPECT_TRUE(harness->app().pageStates().isLoading(tileId));
  // The URL sent along is the page the tile stays on, and the tile must show it again instead of
  // the file's address.
  harness->host.sendNavigationEvent(tileId, "https://a.test/", "download");
  harness->settle();
  EXPECT_FALSE(harness->app().pageStates().isLoading(tileId));
  EXPECT_FALSE(harness->app().pageStates().navigationFailure(tileId).has_value());
  EXPECT_EQ(harness->app().tileManager().findTile(tileId)->url, "https://a.test/");

  // A tile opened at the file itself has no page to stay on: it must not download it again at
  // the next start.
  harness->run(harness->app().browserController().openTile(std::string("https://a.test/f.zip")));
  const std::string fresh = harness->app().tileManager().activeTileId().value_or("");
  // The empty URL says that no page was ever shown, so the tile falls back to about:blank.
  harness->host.sendNavigationEvent(fresh, "", "download");
  harness->settle();
  EXPECT_EQ(harness->app().tileManager().findTile(fresh)->url, "about:blank");
  EXPECT_FALSE(harness->app().pageStates().isLoading(fresh));
}

}  // namespace
}  // namespace quill
