#include "core/bookmarks/bookmark_file_format.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "app_harness.h"
#include "base/utils/files.h"
#include "temp_home.h"
#include "virtual_event_loop.h"

namespace quill::testing {
namespace {

using Folders = std::vector<std::string>;
using Tags = std::vector<std::string>;

// As one browser writes it: upper case, <DT> and <p> left open, a toolbar folder, tags,
// seconds, a description, a bookmarklet and a smart folder.
constexpr const char* kUpperCaseExport = R"html(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<!-- This is an automatically generated file.
     It will be read and overwritten.
     DO NOT EDIT! -->
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'self'">
<TITLE>Bookmarks</TITLE>
<H1>Bookmarks Menu</H1>

<DL><p>
    <DT><H3 ADD_DATE="1600000000" LAST_MODIFIED="1600000001" PERSONAL_TOOLBAR_FOLDER="true">Bookmarks Toolbar</H3>
    <DL><p>
        <DT><A HREF="https://news.example/?a=1&amp;b=2" ADD_DATE="1700000000" LAST_MODIFIED="1700000001" ICON_URI="https://news.example/favicon.ico" TAGS="news,daily">News &amp; Views</A>
        <DD>A description the import leaves out
        <DT><H3>Deeper &lt;3</H3>
        <DL><p>
            <DT><A HREF="https://deep.example/">Deep
                   one</A>
        </DL><p>
        <DT><A HREF="javascript:alert(document.cookie)">Bookmarklet</A>
        <DT><A HREF="place:sort=8&maxResults=10">Most visited</A>
    </DL><p>
    <HR>
    <DT><A HREF="https://top.example/" ADD_DATE="1700000000123">&#201;t&#xE9; &quot;top&quot;</A>
</DL>
)html";

// As another writes it: lower case, closed <dt>s, single quotes, unquoted values and no
// doctype, in a single-byte Western encoding.
constexpr const char* kLowerCaseLatin1 =
    "<html><meta charset=\"windows-1252\"><title>Favorites</title>\n"
    "<dl>\n"
    "  <dt><h3>Caf\xE9s</h3></dt>\n"
    "  <dl>\n"
    "    <dt><a href='https://cafe.example/' add_date=1700000000>Caf\xE9 \x93quoted\x94</a></dt>\n"
    "  </dl>\n"
    "  <dt><a HREF=https://plain.example/>Plain</a></dt>\n"
    "</dl>\n";

struct Expected {
  std::string url;
  std::string title;
  Folders folder;
  Tags tags;
  std::int64_t added;
};

std::vector<Expected> expectedOf(const ImportedBookmarks& imported) {
  std::vector<Expected> all;
  for (const Bookmark& b : imported.bookmarks)
    all.push_back({b.url, b.title, b.folder, b.tags, b.added});
  return all;
}

bool operator==(const Expected& a, const Expected& b) {
  return a.url == b.url && a.title == b.title && a.folder == b.folder && a.tags == b.tags &&
         a.added == b.added;
}

std::ostream& operator<<(std::ostream& out, const Expected& e) {
  return out << e.url << " \"" << e.title << "\" in " << e.folder.size() << " folders, "
             << e.tags.size() << " tags, " << e.added;
}

std::string utf16LittleEndian(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

TEST(BookmarkFileFormat, ReadsTheFilesBrowsersWriteWithFoldersTagsDatesAndEntities) {
  const std::string toolbar = "Bookmarks Toolbar";
  struct Case {
    const char* label;
    std::string text;
    std::vector<Expected> bookmarks;
    std::size_t skipped;
  } cases[] = {
      {"upper case, open tags",
       kUpperCaseExport,
       {{"https://news.example/?a=1&b=2",
         "News & Views",
         {toolbar},
         {"news", "daily"},
         1700000000000},
        {"https://deep.example/", "Deep one", {toolbar, "Deeper <3"}, {}, 0},
        {"https://top.example/", "\xC3\x89t\xC3\xA9 \"top\"", {}, {}, 1700000000123}},
       2},
      {"lower case, Western encoding",
       kLowerCaseLatin1,
       {{"https://cafe.example/",
         "Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D",
         {"Caf\xC3\xA9s"},
         {},
         1700000000000},
        {"https://plain.example/", "Plain", {}, {}, 0}},
       0},
      {"byte-order mark, microseconds, odd entities",
       "\xEF\xBB\xBF<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT><A HREF=\"https://b.example/\" "
       "ADD_DATE=\"1700000000000000\" TAGS=\" x , ,x,y \">&bogus; &#0; &#x110000; &AMP;</A></DL>",
       {{"https://b.example/",
         "&bogus; \xEF\xBF\xBD \xEF\xBF\xBD &",
         {},
         {"x", "y"},
         1700000000000}},
       0},
      {"UTF-16 with its mark",
       utf16LittleEndian("<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT><H3>W</H3><DL><DT>"
                         "<A HREF=\"https://w.example/\">W</A></DL></DL>"),
       {{"https://w.example/", "W", {"W"}, {}, 0}},
       0},
      {"unbalanced lists and an unclosed link at the end",
       "<!DOCTYPE NETSCAPE-Bookmark-file-1></DL></DL><DL><DT><H3></H3><DL><DT><A "
       "HREF=\"https://u.example/\">U",
       {{"https://u.example/", "U", {"Folder"}, {}, 0}},
       0},
  };
  for (const Case& c : cases) {
    const ImportedBookmarks imported = BookmarkFileFormat::parse(c.text, ProfileId(3));
    EXPECT_EQ(expectedOf(imported), c.bookmarks) << c.label;
    EXPECT_EQ(imported.skipped, c.skipped) << c.label;
    for (const Bookmark& b : imported.bookmarks) EXPECT_EQ(b.profile, ProfileId(3)) << c.label;
  }
  EXPECT_THROW(BookmarkFileFormat::parse("{\"bookmarks\": []}", ProfileId(1)), std::runtime_error);
}

TEST(BookmarkFileFormat, WritesWhatItAndOtherBrowsersReadBack) {
  const std::vector<Bookmark> bookmarks = {
      {1,
       ProfileId(2),
       "https://a.example/?x=1&y=\"2\"",
       "A <b>&",
       {"one", "t,wo"},
       {"Work"},
       1700000000000},
      {2, ProfileId(2), "https://b.example/", "B", {}, {}, 0},
      {3, ProfileId(2), "https://c.example/", "C", {}, {"Work", "Deep"}, 1600000000000},
      {4, ProfileId(2), "https://d.example/", "D", {}, {"Work"}, 0},
  };
  const std::string text = BookmarkFileFormat::format(bookmarks);
  EXPECT_TRUE(text.starts_with("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"));
  EXPECT_NE(text.find("charset=UTF-8"), std::string::npos);
  EXPECT_NE(
      text.find("HREF=\"https://a.example/?x=1&amp;y=&quot;2&quot;\" ADD_DATE=\"1700000000\""),
      std::string::npos)
      << text;
  const ImportedBookmarks read = BookmarkFileFormat::parse(text, ProfileId(2));
  // Each folder is written once, with its bookmarks together, in the order first met.
  EXPECT_EQ(
      expectedOf(read),
      (std::vector<Expected>{
          {"https://a.example/?x=1&y=\"2\"", "A <b>&", {"Work"}, {"one", "t wo"}, 1700000000000},
          {"https://c.example/", "C", {"Work", "Deep"}, {}, 1600000000000},
          {"https://d.example/", "D", {"Work"}, {}, 0},
          {"https://b.example/", "B", {}, {}, 0},
      }));
}

TEST(BookmarkFileFormat, AHugeFileIsReadOffTheLoopAndStopsAtTheLimit) {
  TempHome home;
  std::string text = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
  const std::size_t count = BookmarkLimits::kMaxBookmarks + 10;
  for (std::size_t i = 0; i < count; ++i) {
    if (i % 1000 == 0) text += "<DT><H3>Part " + std::to_string(i / 1000) + "</H3><DL><p>\n";
    text += "<DT><A HREF=\"https://site" + std::to_string(i) + ".example/\" ADD_DATE=\"" +
            std::to_string(1600000000 + i) + "\">Page " + std::to_string(i) + "</A>\n";
    if (i % 1000 == 999 || i + 1 == count) text += "</DL><p>\n";
  }
  text += "</DL>\n";
  const std::string path = home.home() + "/exported.html";
  writeFileAtomically(path, text);

  // The program's own worker thread and the real main context.
  FileQueue files(threadPoolRunner());
  Task<ImportedBookmarks> importing = BookmarkFileFormat::importFile(files, path, ProfileId(1));
  EXPECT_FALSE(importing.isReady()) << "the file is read and parsed on the worker";
  const gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
  while (!importing.isReady() && g_get_monotonic_time() < deadline)
    g_main_context_iteration(nullptr, TRUE);
  ASSERT_TRUE(importing.isReady());
  const ImportedBookmarks imported = importing.get();
  EXPECT_EQ(imported.bookmarks.size(), BookmarkLimits::kMaxBookmarks);
  EXPECT_EQ(imported.skipped, 10u);
  EXPECT_EQ(imported.bookmarks[12345].folder, (std::vector<std::string>{"Part 12"}));
  EXPECT_EQ(imported.bookmarks[12345].title, "Page 12345");

  Task<ImportedBookmarks> missing =
      BookmarkFileFormat::importFile(files, home.home() + "/none.html", ProfileId(1));
  while (!missing.isReady() && g_get_monotonic_time() < deadline)
    g_main_context_iteration(nullptr, TRUE);
  ASSERT_TRUE(missing.isReady());
  EXPECT_THROW(missing.get(), std::runtime_error);
}

TEST(BookmarkFileFormat, TenThousandBookmarksWrittenAndReadBackThroughTheFileQueue) {
  TempHome home;
  VirtualEventLoop loop;
  FileQueue files(inlineRunner(loop));
  std::vector<Bookmark> bookmarks;
  for (int i = 0; i < 10000; ++i)
    bookmarks.push_back({i + 1,
                         ProfileId(1),
                         "https://s" + std::to_string(i) + ".example/",
                         "T" + std::to_string(i),
                         {},
                         {"F" + std::to_string(i % 7)},
                         0});
  const std::string path = home.home() + "/out/bookmarks.html";
  Task<void> writing = BookmarkFileFormat::exportFile(files, path, bookmarks);
  ASSERT_TRUE(loop.runUntil([&] { return writing.isReady(); }));
  writing.get();
  Task<ImportedBookmarks> reading = BookmarkFileFormat::importFile(files, path, ProfileId(1));
  ASSERT_TRUE(loop.runUntil([&] { return reading.isReady(); }));
  EXPECT_EQ(reading.get().bookmarks.size(), 10000u);
}

}  // namespace
}  // namespace quill::testing
