/*
 * Follows bookmarks from the plain collection, through the rows offered while typing and the star
 * of a tile, to the store that saves them. The collection tests work on values and JSON text
 * alone; the tile tests run a whole application against a fake host; the store tests use a virtual
 * loop, so the save delay can be stepped through exactly. An address is unique within its profile,
 * and much of what is checked here, from editing to importing, depends on that rule.
 */
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app_harness.h"
#include "base/utils/files.h"
#include "core/app/completion_rows.h"
#include "core/app/tile_bookmarks.h"
#include "core/bookmarks/bookmark_collection.h"
#include "core/bookmarks/bookmark_file_format.h"
#include "core/bookmarks/bookmark_store.h"
#include "log_capture.h"
#include "temp_home.h"
#include "virtual_event_loop.h"

namespace quill::testing {
namespace {

using std::chrono::milliseconds;

// Id 0 leaves the choice of an id to the collection, and date 0 means that none is given.
Bookmark bookmarkOf(std::string url, std::string title = "", std::int64_t profile = 1) {
  return Bookmark{0, ProfileId(profile), std::move(url), std::move(title), {}, {}, 0};
}

TEST(BookmarkCollection, KeepsOneBookmarkPerAddressAndProfileAndReadsBackWhatItWrites) {
  BookmarkCollection bookmarks;
  // The blanks around the address are trimmed: the edit and the lookup below find it without them.
  ASSERT_TRUE(bookmarks.put({0,
                             ProfileId(1),
                             " https://a.example/ ",
                             "A",
                             {"news", "daily"},
                             {"Work", "Reading"},
                             1700000000000}));
  ASSERT_TRUE(bookmarks.put(bookmarkOf("https://a.example/", "Same page, other profile", 2)));
  // The address ends in an invisible text-direction character, and the title has quotes, a
  // backslash and a non-ASCII letter, so the round trip below also tests escaping.
  ASSERT_TRUE(bookmarks.put(bookmarkOf("https://b.example/\xE2\x80\xAE", "B \"quoted\" \\ é")));
  // Editing keeps the id, the place and the date it was made.
  ASSERT_TRUE(
      bookmarks.put({0, ProfileId(1), "https://a.example/", "A, renamed", {"news"}, {}, 0}));
  // Four puts make three bookmarks, because the last one names an address that profile 1 already
  // has.
  ASSERT_EQ(bookmarks.size(), 3u);
  const Bookmark* edited = bookmarks.find(ProfileId(1), "https://a.example/");
  ASSERT_NE(edited, nullptr);
  // Tags and folder are replaced, even by an empty folder, while id 1 and the first date survive
  // the zeros passed in.
  EXPECT_EQ(
      *edited,
      (Bookmark{1, ProfileId(1), "https://a.example/", "A, renamed", {"news"}, {}, 1700000000000}));
  EXPECT_EQ(bookmarks.ofProfile(ProfileId(2)).size(), 1u);
  EXPECT_EQ(bookmarks.find(ProfileId(3), "https://a.example/"), nullptr);

  const BookmarkCollection read = BookmarkCollection::parse(bookmarks.format());
  EXPECT_EQ(read.all(), bookmarks.all());
  // The byte count is an upper bound: it may exceed the written text but must not fall below it,
  // or a file could pass the size limit unnoticed.
  EXPECT_GE(read.formattedBytes(), bookmarks.format().size());

  EXPECT_TRUE(bookmarks.remove(ProfileId(2), "https://a.example/"));
  EXPECT_FALSE(bookmarks.remove(ProfileId(2), "https://a.example/"));
  // The bookmark of profile 2 is already gone, so the two of profile 1 are what is left to forget.
  EXPECT_EQ(bookmarks.forgetProfile(ProfileId(1)), 2u);
  EXPECT_EQ(bookmarks.size(), 0u);
}

TEST(BookmarkCollection, CutsWhatAPageOrAFileMakesTooLargeAndRefusesWhatCannotBeKept) {
  const std::string longTitle = std::string(1500, 'x');
  std::vector<std::string> manyTags;
  for (int i = 0; i < 40; ++i) manyTags.push_back("t" + std::to_string(i));
  std::vector<std::string> deepFolder(20, "f");
  // The zeros are defaults: a refused bookmark has no sizes to compare, and a titleBytes of 0
  // skips the lower bound on the title.
  struct Case {
    const char* label;
    Bookmark bookmark;
    bool kept;
    std::size_t titleBytes = 0;
    std::size_t tags = 0;
    std::size_t folderDepth = 0;
  } cases[] = {
      {"empty address", bookmarkOf("  "), false},
      {"address over the limit",
       bookmarkOf("https://a.example/" + std::string(BookmarkLimits::kMaxUrlBytes, 'a')), false},
      {"long title cut", bookmarkOf("https://a.example/", longTitle), true,
       BookmarkLimits::kMaxTitleBytes},
      {"tags cut, blanks and repeats dropped",
       {0, ProfileId(1), "https://a.example/", "", manyTags, {}, 0},
       true,
       0,
       BookmarkLimits::kMaxTags},
      {"blank and repeated tags",
       {0, ProfileId(1), "https://a.example/", "", {" a ", "", "a", "b"}, {}, 0},
       true,
       0,
       2},
      {"deep folders kept in the deepest allowed",
       {0, ProfileId(1), "https://a.example/", "", {}, deepFolder, 0},
       true,
       0,
       0,
       BookmarkLimits::kMaxFolderDepth},
  };
  for (const Case& c : cases) {
    const std::optional<Bookmark> bounded = BookmarkCollection::bounded(c.bookmark);
    ASSERT_EQ(bounded.has_value(), c.kept) << c.label;
    if (!bounded) continue;
    EXPECT_LE(bounded->title.size(), BookmarkLimits::kMaxTitleBytes) << c.label;
    // A UTF-8 character has at most four bytes, so a cut at a character's edge loses at most
    // three. The title must therefore end within three bytes of the limit and not be cut far
    // shorter.
    if (c.titleBytes) {
      EXPECT_GT(bounded->title.size(), c.titleBytes - 4) << c.label;
    }
    // For " a ", "", "a" and "b" the first is trimmed to "a", the blank and the repeat are
    // dropped, and two tags remain.
    EXPECT_EQ(bounded->tags.size(), c.tags) << c.label;
    EXPECT_EQ(bounded->folder.size(), c.folderDepth) << c.label;
  }

  // The collection stops at its count, and a refused bookmark leaves it as it was.
  BookmarkCollection full;
  for (std::size_t i = 0; i < BookmarkLimits::kMaxBookmarks; ++i)
    ASSERT_TRUE(full.put(bookmarkOf("https://e.example/" + std::to_string(i))));
  EXPECT_FALSE(full.put(bookmarkOf("https://one-more.example/")));
  // The address is already in the full collection, so this replaces a bookmark and needs no free
  // place.
  EXPECT_TRUE(full.put(bookmarkOf("https://e.example/7", "an edit still fits")));
  EXPECT_EQ(full.size(), BookmarkLimits::kMaxBookmarks);

  // And at its size, also where every bookmark is small enough alone.
  BookmarkCollection large;
  const std::string path(BookmarkLimits::kMaxUrlBytes - 40, 'p');
  std::size_t kept = 0;
  while (large.put(bookmarkOf("https://l.example/" + std::to_string(kept) + path))) ++kept;
  EXPECT_LE(large.formattedBytes(), BookmarkLimits::kMaxFileBytes);
  EXPECT_LE(large.format().size(), BookmarkLimits::kMaxFileBytes);
  // Guards against a loop that ends at once, in which case the two size checks above would prove
  // nothing.
  EXPECT_GT(kept, 100u);
}

TEST(BookmarkCollection, ADamagedFileGivesNoBookmarksAndSaysWhyAndBadEntriesAreSkipped) {
  // The problem text is for a file that cannot be read as a JSON object. An object whose
  // "bookmarks" is no list gives an empty collection without a complaint.
  struct Case {
    const char* text;
    std::size_t count;
    bool problem;
  } cases[] = {
      {"{not json", 0, true},
      {"[1, 2]", 0, true},
      {R"({"bookmarks": 3})", 0, false},
      {R"({"bookmarks": [7, {"url": 5}, {"title": "no address"},
                          {"url": "https://a.example/", "profileId": "2", "tags": "x"},
                          {"url": "https://a.example/", "title": "second of the same"},
                          {"url": "https://b.example/", "id": 1, "folder": ["A", 3, "B"]}],
          "later": {"x": 1}})",
       2, false},
  };
  // In the last case the number, the numeric address and the entry without an address are skipped.
  // The two a.example entries both fall to profile 1 and count once, so with b.example the result
  // is 2.
  for (const Case& c : cases) {
    std::string problem;
    const BookmarkCollection read = BookmarkCollection::parse(std::string(c.text), &problem);
    EXPECT_EQ(read.size(), c.count) << c.text;
    EXPECT_EQ(!problem.empty(), c.problem) << c.text;
  }
  const BookmarkCollection read = BookmarkCollection::parse(std::string(cases[3].text));
  EXPECT_EQ(read.all()[0].profile, ProfileId(1)) << "a profile that is not a number is the first";
  EXPECT_EQ(read.all()[0].title, "") << "the first of an address and profile is kept";
  // The second entry asks for id 1 while the first names none, so giving the first an id must not
  // take the same number.
  EXPECT_NE(read.all()[0].id, read.all()[1].id) << "ids stay unique";
  // The number 3 between the folder names is left out, and its neighbours close up.
  EXPECT_EQ(read.all()[1].folder, (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(BookmarkCollection::parse(std::nullopt).all().empty());

  // Ids at the largest number still leave every new bookmark an id of its own.
  BookmarkCollection top = BookmarkCollection::parse(std::string(
      R"({"bookmarks": [{"id": 9223372036854775806, "url": "https://a.example/"},
                        {"id": 9223372036854775807, "url": "https://max.example/"}]})"));
  // The largest 64-bit id is taken, so counting on from it would overflow; the new ids have to
  // come from unused numbers elsewhere.
  ASSERT_TRUE(top.put(bookmarkOf("https://one.example/")));
  ASSERT_TRUE(top.put(bookmarkOf("https://two.example/")));
  std::set<std::int64_t> ids;
  for (const Bookmark& bookmark : top.all()) ids.insert(bookmark.id);
  EXPECT_EQ(ids.size(), 4u);
}

TEST(CompletionRows, BookmarksComeFirstThenHistoryThenASearchWithTheTypedTextMarked) {
  const std::vector<Bookmark> bookmarks = {
      {1, ProfileId(1), "https://docs.example/guide", "The Guide", {}, {}, 0},
      {2, ProfileId(1), "https://plain.example/", "Nothing alike", {"DOCS"}, {}, 0},
      {3, ProfileId(1), "https://other.example/", "Unrelated", {}, {}, 0},
  };
  const std::vector<VisitedPage> history = {{"https://docs.example/guide", "Visited too"},
                                            {"https://news.example/docs", "Docs of the day"},
                                            {"https://x.example/", ""}};
  using Kind = CompletionRow::Kind;
  const auto rows =
      CompletionRows::build(" docs ", bookmarks, history, "https://www.google.com/search?q=%s", 8);
  // Two bookmarks match, the third does not. The visited page that is also a bookmark is dropped,
  // the other two stay as given, even x.example without the typed text, and the search makes five.
  ASSERT_EQ(rows.size(), 5u);
  // The bookmark found by its tag stands before the one found by title and address, though it
  // comes second in the input; the tag DOCS matches without regard to letter case.
  struct Expected {
    Kind kind;
    const char* url;
    const char* title;
  } expected[] = {
      {Kind::bookmark, "https://plain.example/", "Nothing alike"},
      {Kind::bookmark, "https://docs.example/guide", "The Guide"},
      {Kind::history, "https://news.example/docs", "Docs of the day"},
      {Kind::history, "https://x.example/", ""},
      {Kind::search, "https://www.google.com/search?q=docs", "Search for \u201Cdocs\u201D"}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].kind, expected[i].kind) << i;
    EXPECT_EQ(rows[i].url, expected[i].url) << i;
    EXPECT_EQ(rows[i].title, expected[i].title) << i;
  }
  EXPECT_EQ(rows[2].titleMarks, (std::vector<TextMark>{{0, 4}})) << "letter case aside";
  EXPECT_EQ(rows[2].detailMarks, (std::vector<TextMark>{{21, 4}}));
  EXPECT_EQ(rows[4].detail, "Google");
  // Marks are byte offsets. The opening quotation mark takes three bytes in UTF-8, so the typed
  // text starts at 11 + 3 = 14; counting characters would cut in the wrong place.
  EXPECT_EQ(rows[4].title.substr(rows[4].titleMarks[0].start, rows[4].titleMarks[0].length),
            "docs");

  // The rows stop at their count before the search; nothing typed offers nothing.
  EXPECT_EQ(CompletionRows::build("docs", bookmarks, history, "https://s.example/?q=%s", 1).size(),
            2u);
  // Blanks alone offer no row at all, not even the search.
  EXPECT_TRUE(
      CompletionRows::build("  ", bookmarks, history, "https://s.example/?q=%s", 8).empty());

  struct Marks {
    const char* text;
    const char* typed;
    std::vector<TextMark> marks;
  } marks[] = {{"aaaa", "aa", {{0, 2}, {2, 2}}},
               {"Example EXAMPLE", "example", {{0, 7}, {8, 7}}},
               {"short", "longer text", {}},
               {"x", "", {}}};
  // Matches do not overlap: "aa" in "aaaa" is found at 0 and 2, not at 1.
  for (const Marks& m : marks) EXPECT_EQ(CompletionRows::marks(m.text, m.typed), m.marks) << m.text;
  struct Engine {
    const char* search;
    const char* name;
  } engines[] = {{"https://duckduckgo.com/?q=%s", "Duckduckgo"},
                 {"https://search.brave.com/search?q=%s", "Brave"},
                 {"not a url", "the search engine"}};
  // The name comes from the host without "search." and its ending, with a capital letter; text
  // that is no address gets a general phrase.
  for (const Engine& e : engines) EXPECT_EQ(CompletionRows::engineName(e.search), e.name);
}

TEST(TileBookmarks, TagsAndFoldersAreTypedAsListsAndShownBackSo) {
  // Blanks around a name are trimmed and the empty pieces between commas vanish, so careless
  // typing leaves no empty tags.
  EXPECT_EQ(TileBookmarks::tagsFromText(" news,, daily ,"),
            (std::vector<std::string>{"news", "daily"}));
  EXPECT_EQ(TileBookmarks::textOfTags({"news", "daily"}), "news, daily");
  EXPECT_EQ(TileBookmarks::folderFromText("Work / Reading/"),
            (std::vector<std::string>{"Work", "Reading"}));
  EXPECT_EQ(TileBookmarks::textOfFolder({"Work", "Reading"}), "Work / Reading");
}

class TileBookmarksTest : public TempHomeTest {};

TEST_F(TileBookmarksTest, ATilesPageIsBookmarkedInItsProfileWithItsTitleAndOfferedFirst) {
  AppConfig config;
  config.profiles = {{1, "Personal", "#43A047"}, {2, "Work", "#1E88E5"}};
  AppHarness harness(std::move(config));
  harness.start();
  harness.run(harness.app().browserController().openTile("https://docs.example/a", 2));
  const std::string tile = harness.tileIds().front();
  // The page's address and title reach the application as host events, so both must be settled
  // before the page is bookmarked.
  harness.host.sendNavigationEvent(tile, "https://docs.example/a", "commit");
  harness.host.sendEvent("titleChanged", Value::map({{"tileId", tile}, {"title", "Docs A"}}));
  harness.settle();
  TileBookmarks& marks = harness.app().tileBookmarks();
  EXPECT_FALSE(marks.bookmarkOf(tile));
  const std::optional<Bookmark> made = marks.bookmarkPage(tile);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->title, "Docs A");
  EXPECT_EQ(made->profile, ProfileId(2));
  EXPECT_TRUE(marks.edit(tile, "Renamed", {"ref"}, {"Work"}));
  // Bookmarking again returns the stored bookmark; the page's own title "Docs A" must not replace
  // the edited one.
  EXPECT_EQ(marks.bookmarkPage(tile)->title, "Renamed") << "a second Ctrl+D keeps the edit";
  EXPECT_TRUE(harness.app().bookmarkStore().isBookmarked(ProfileId(2), "https://docs.example/a"));
  EXPECT_FALSE(harness.app().bookmarkStore().isBookmarked(ProfileId(1), "https://docs.example/a"));

  // Neither the new title nor the address contains "ref", so the tag alone can bring up the
  // bookmark.
  const auto rows = harness.app().addressCompletion().rowsFor(tile, "REF");
  ASSERT_EQ(rows.size(), 2u) << "by tag, then the search";
  EXPECT_EQ(rows[0].kind, CompletionRow::Kind::bookmark);
  EXPECT_EQ(rows[0].title, "Renamed");

  // Lets the save delay run out and the file work finish before the file is read.
  harness.loop.advance(BrowserAppState::kSaveDelay);
  harness.settle();
  EXPECT_EQ(BookmarkCollection::parse(readTextFile(BookmarkStore::path())).size(), 1u);
  EXPECT_TRUE(marks.remove(tile));
  EXPECT_FALSE(marks.bookmarkOf(tile));
}

TEST_F(TileBookmarksTest, SharedBookmarksShowInEveryProfilesStarAndCompletion) {
  // Each pass builds a fresh application, and the expected results are written in terms of shared,
  // so one body covers both settings.
  for (const bool shared : {false, true}) {
    AppConfig config;
    config.profiles = {{1, "Personal", "#43A047"}, {2, "Work", "#1E88E5"}};
    config.bookmarks.shareAcrossProfiles = shared;
    AppHarness harness(std::move(config));
    harness.start();
    harness.run(harness.app().browserController().openTile("https://docs.example/a", 2));
    const std::string work = harness.tileIds().front();
    harness.run(harness.app().browserController().openTile("https://docs.example/a", 1));
    // The newest tile stands first, so the same call now gives the tile of profile 1.
    const std::string personal = harness.tileIds().front();
    TileBookmarks& marks = harness.app().tileBookmarks();
    ASSERT_TRUE(marks.bookmarkPage(work));
    EXPECT_EQ(marks.bookmarkOf(personal).has_value(), shared) << shared;
    const auto rows = harness.app().addressCompletion().rowsFor(personal, "docs");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].kind == CompletionRow::Kind::bookmark, shared) << shared;
    // When shared, the bookmark of profile 2 is returned and no second one is made; otherwise
    // profile 1 gets its own.
    EXPECT_EQ(marks.bookmarkPage(personal)->profile, ProfileId(shared ? 2 : 1))
        << "shared: the page is bookmarked already";
    EXPECT_TRUE(marks.remove(personal));
    // When not shared, the removal takes the bookmark of profile 1 and leaves that of profile 2 in
    // place.
    EXPECT_EQ(harness.app().bookmarkStore().isBookmarked(ProfileId(2), "https://docs.example/a"),
              !shared)
        << "shared: the star removes the bookmark it shows";
  }
}

class BookmarkStoreTest : public ::testing::Test {
 protected:
  // The final get() rethrows a failure of the load, which would otherwise stay hidden in the task.
  void load() {
    Task<void> loading = store.load();
    ASSERT_TRUE(loop.runUntil([&] { return loading.isReady(); }));
    loading.get();
  }
  // Matches the 400 ms given to the store below; the extra run lets file work posted by the save
  // finish.
  void advancePastSave() {
    loop.advance(milliseconds(400));
    loop.runPending();
  }

  // The temporary home comes first so that it exists before the store, and the loop comes before
  // the members that hold on to it.
  TempHome home;
  VirtualEventLoop loop;
  FileQueue files{inlineRunner(loop)};
  SaveTracker saves{loop};
  BookmarkStore store{loop, files, saves, milliseconds(400)};
};

TEST_F(BookmarkStoreTest, SavesShortlyAfterAChangeAndKeepsTheFilesBookmarksBesideEarlierOnes) {
  int heard = 0;
  store.addListener([&] { ++heard; });
  // Made before the file is read: kept beside the file's, not written over it.
  writeTextFile(BookmarkStore::path(),
                R"({"bookmarks": [{"id": 4, "profileId": 2, "url": "https://old.example/"}]})");
  EXPECT_TRUE(store.put(bookmarkOf("https://early.example/", "Early")));
  // The save delay runs out before the file has been read. Finding old.example after the load
  // proves that the early bookmark did not overwrite it.
  advancePastSave();
  load();
  EXPECT_TRUE(store.isBookmarked(ProfileId(2), "https://old.example/"));
  EXPECT_TRUE(store.isBookmarked(ProfileId(1), "https://early.example/"));
  EXPECT_TRUE(store.put(bookmarkOf("https://c.example/", "C")));
  // Two puts and the load that merged the file in make at least three notices.
  EXPECT_GE(heard, 3);
  EXPECT_FALSE(std::filesystem::exists(BookmarkStore::path() + ".unreadable"));

  const std::string before = readTextFile(BookmarkStore::path());
  // One millisecond short of the delay since the last put, so the file must still hold its earlier
  // text.
  loop.advance(milliseconds(399));
  loop.runPending();
  EXPECT_EQ(readTextFile(BookmarkStore::path()), before) << "the save waits for a quiet moment";
  advancePastSave();
  const BookmarkCollection saved = BookmarkCollection::parse(readTextFile(BookmarkStore::path()));
  EXPECT_EQ(saved.all(), store.bookmarks().all());
  EXPECT_EQ(saved.size(), 3u);
}

TEST_F(BookmarkStoreTest, AnUnreadableFileIsKeptAsideAndTheNewFileIsTheOwnersOnly) {
  writeTextFile(BookmarkStore::path(), "{\"bookmarks\": [ damaged");
  LogCapture log;
  load();
  EXPECT_EQ(store.bookmarks().size(), 0u);
  // The damaged text is kept byte for byte under another name, so the next save cannot destroy
  // what might still be rescued.
  EXPECT_EQ(readTextFile(BookmarkStore::path() + ".unreadable"), "{\"bookmarks\": [ damaged");
  EXPECT_TRUE(store.put(bookmarkOf("https://new.example/")));
  advancePastSave();
  EXPECT_EQ(BookmarkCollection::parse(readTextFile(BookmarkStore::path())).size(), 1u);
  struct stat status {};
  ASSERT_EQ(::stat(BookmarkStore::path().c_str(), &status), 0);
  // The mask drops the file type bits; 0600 lets the owner read and write and gives nobody else
  // access.
  EXPECT_EQ(status.st_mode & 0777, 0600u) << "a file the store makes is the owner's only";
  bool logged = false;
  for (const std::string& line : log.lines())
    logged |= line.find("[Bookmarks]") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(BookmarkStoreTest, AnImportAddsOnlyNewAddressesWithOneSave) {
  load();
  store.put(bookmarkOf("https://kept.example/", "Mine"));
  int heard = 0;
  store.addListener([&] { ++heard; });
  // The first address is already stored and the empty one is refused, so one of three is added.
  EXPECT_EQ(store.addAll({bookmarkOf("https://kept.example/", "Theirs"),
                          bookmarkOf("https://new.example/"), bookmarkOf("")}),
            1u);
  // Listeners hear of the whole batch once, not once for each bookmark.
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(store.bookmarks().find(ProfileId(1), "https://kept.example/")->title, "Mine");
}

TEST_F(BookmarkStoreTest, APrivateProfilesBookmarksStayInMemoryAndLeaveAFileThatHeldThem) {
  writeTextFile(BookmarkStore::path(), R"({"bookmarks": [
    {"id": 1, "profileId": 1, "url": "https://mine.example/"},
    {"id": 2, "profileId": 3, "url": "https://before.example/"}]})");
  // Set before the load, so the store already knows profile 3 as private when it reads that
  // profile's old entry from the file.
  store.setIsPrivate([](std::int64_t profile) { return profile == 3; });
  load();
  Bookmark secret = bookmarkOf("https://secret.example/");
  secret.profile = ProfileId(3);
  EXPECT_TRUE(store.put(secret));
  EXPECT_TRUE(store.isBookmarked(ProfileId(3), "https://secret.example/"))
      << "the private profile has its bookmark while it runs";
  advancePastSave();
  const BookmarkCollection saved = BookmarkCollection::parse(readTextFile(BookmarkStore::path()));
  // Neither the new secret.example nor the before.example that was on disk is written; the private
  // entries are filtered out when saving.
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved.all()[0].url, "https://mine.example/");

  // No bookmark changes here, so the new rule by itself has to start a save; otherwise the entry
  // of profile 1 would stay on disk.
  store.setIsPrivate([](std::int64_t profile) { return profile == 1 || profile == 3; });
  advancePastSave();
  EXPECT_EQ(BookmarkCollection::parse(readTextFile(BookmarkStore::path())).size(), 0u)
      << "a profile made private takes its bookmarks out of the file";
}

}  // namespace
}  // namespace quill::testing
