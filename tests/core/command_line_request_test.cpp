/*
 * Checks both halves of opening addresses from a command line. The first half turns arguments into
 * a CommandLineRequest, a value holding URLs, an optional profile, error lines and an exit status;
 * it depends on the launch's working directory, so the tests put real files there. The second half
 * hands URLs to a running browser through commandLine().open and looks at where the tiles land,
 * which profile they get and what happens when places run out. Those tests write the saved session
 * before the harness starts, because the restore reads it during startup.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app_harness.h"
#include "core/app/command_line_request.h"
#include "core/config/session_store.h"
#include "log_capture.h"
#include "temp_home.h"

namespace quill {
namespace {

using testing::AppHarness;

// Nine places leave room for every tile in the tests that use this unchanged; the tests about a
// full browser lower layout.tiles themselves. The %s in the search address is where the typed
// words go, so "two words" ends up as q=two+words.
AppConfig twoProfiles() {
  AppConfig config;
  config.profiles = {{1, "Personal", "#43A047"}, {2, "Work", "#1E88E5"}};
  config.search.url = "https://search.example/?q=%s";
  config.layout.tiles = 9;
  return config;
}

class CommandLineTest : public testing::TempHomeTest {};

TEST_F(CommandLineTest, ArgumentsBecomeUrlsOrErrorsTable) {
  const std::string work = tempHome.workingDirectory();
  testing::writeTextFile(work + "/page.html", "<p>here</p>");
  testing::writeTextFile(work + "/docs/a b.html", "<p>spaced</p>");
  // The name is valid both as a host and as a relative path, so the case for it shows which
  // reading is tried first.
  testing::writeTextFile(work + "/example.com", "a file that looks like a host");
  struct Case {
    std::optional<std::string> profile;
    std::vector<std::string> addresses;
    std::vector<std::string> urls;
    std::optional<std::int64_t> profileId;
    int exitStatus;
    // Looked up as a substring, so an empty text in a failing case accepts whatever the first
    // error says.
    std::string error;  // part of the one error line, if any
  } cases[] = {
      // Schemes a tile opens from outside, as written.
      {{},
       {"https://example.org/a?b=1", "http://localhost:8080/"},
       {"https://example.org/a?b=1", "http://localhost:8080/"},
       {},
       0,
       ""},
      {{},
       {"FILE:///etc/hostname", "about:blank", "About:Blank"},
       {"FILE:///etc/hostname", "about:blank", "about:blank"},
       {},
       0,
       ""},
      // Without a scheme: the address field's rules.
      {{},
       {"example.org", "localhost:3000", "192.168.1.10:8080/x"},
       {"https://example.org", "http://localhost:3000", "http://192.168.1.10:8080/x"},
       {},
       0,
       ""},
      {{}, {"two words"}, {"https://search.example/?q=two+words"}, {}, 0, ""},
      // Paths: relative to the launch's directory, made absolute, even when missing.
      {{},
       {"page.html", "./docs/a b.html"},
       {"file://" + work + "/page.html", "file://" + work + "/docs/a%20b.html"},
       {},
       0,
       ""},
      {{},
       {"../work/./page.html", "/no/such/file.html"},
       {"file://" + work + "/page.html", "file:///no/such/file.html"},
       {},
       0,
       ""},
      // A local file wins over the same text read as a host.
      {{}, {"example.com"}, {"file://" + work + "/example.com"}, {}, 0, ""},
      // Other schemes are refused; the rest still open.
      {{},
       {"javascript:alert(1)", "https://ok.example/"},
       {"https://ok.example/"},
       {},
       1,
       "\"javascript:alert(1)\""},
      {{}, {"data:text/html,<p>x"}, {}, {}, 1, "opens http, https and file addresses"},
      {{}, {"ftp://files.example/", "about:config", "mailto:a@b.example"}, {}, {}, 1, ""},
      {{}, {"", "  "}, {}, {}, 0, ""},
      // Profiles by id or label; an unknown one opens nothing.
      {"2", {"example.org"}, {"https://example.org"}, 2, 0, ""},
      {" 1 ", {}, {}, 1, 0, ""},
      {"Work", {"example.org"}, {"https://example.org"}, 2, 0, ""},
      {" personal ", {}, {}, 1, 0, ""},
      {"3",
       {"example.org"},
       {},
       {},
       2,
       "Unknown profile \"3\"; the profiles are 1 (Personal), "
       "2 (Work)."},
      {"Wor", {"example.org"}, {}, {}, 2, "Unknown profile \"Wor\""},
      {"", {}, {}, {}, 2, "Unknown profile"},
      {"\xff", {}, {}, {}, 2, "Unknown profile"},
  };
  for (const Case& c : cases) {
    // The working directory is the third argument; relative paths such as "page.html" are resolved
    // against it, not against the directory the test process runs in.
    const CommandLineRequest request =
        CommandLineRequest::fromArguments({c.profile, c.addresses, work}, twoProfiles());
    // Names the failing case: its first address, or the profile text when it has no addresses.
    const std::string label = c.addresses.empty() ? c.profile.value_or("") : c.addresses.front();
    EXPECT_EQ(request.urls, c.urls) << label;
    EXPECT_EQ(request.profileId, c.profileId) << label;
    EXPECT_EQ(request.exitStatus, c.exitStatus) << label;
    if (c.exitStatus == 0) {
      EXPECT_TRUE(request.errors.empty()) << label;
    } else {
      // Stops here on an empty list, because front() below needs at least one element.
      ASSERT_FALSE(request.errors.empty()) << label;
      EXPECT_NE(request.errors.front().find(c.error), std::string::npos)
          << label << ": " << request.errors.front();
    }
  }
}

TEST(ProfileChoiceTest, AnIdComesBeforeALabelAndASharedLabelNamesNoProfile) {
  AppConfig config;
  // The labels are chosen to collide. "2" is the label of profile 1 and the id of profile 2, and
  // the id wins. "Écoles" needs case folding beyond ASCII. "Home" and "home " become equal once
  // case and outer spaces are ignored, so "HOME" matches profiles 3 and 4 and picks neither.
  config.profiles = {{1, "2", "#43A047"},
                     {2, "Écoles", "#1E88E5"},
                     {3, "Home", "#E53935"},
                     {4, "home ", "#FB8C00"}};
  EXPECT_EQ(chooseProfile("2", config).profileId, 2);
  EXPECT_EQ(chooseProfile("éCOLES", config).profileId, 2);
  const ProfileChoice shared = chooseProfile("HOME", config);
  EXPECT_EQ(shared.profileId, std::nullopt);
  EXPECT_NE(shared.error.find("Several profiles are labelled \"HOME\""), std::string::npos)
      << shared.error;
  // The message lists the candidates with their ids and their labels as configured, trailing space
  // included, so that the user can choose by id.
  EXPECT_NE(shared.error.find("3 (Home), 4 (home )"), std::string::npos) << shared.error;
}

// Two of the three addresses are refused. Their errors come in the order of the arguments, and the
// accepted address between them adds no line.
TEST_F(CommandLineTest, EveryRefusedAddressHasItsOwnLine) {
  const CommandLineRequest request = CommandLineRequest::fromArguments(
      {{}, {"ftp://a.example/", "https://b.example/", "view-source:https://c.example/"}, "/"},
      twoProfiles());
  ASSERT_EQ(request.errors.size(), 2u);
  EXPECT_NE(request.errors[0].find("ftp://a.example/"), std::string::npos);
  EXPECT_NE(request.errors[1].find("view-source:"), std::string::npos);
}

// A FIFO or a device reads forever or blocks: it would become a download that never ends.
TEST_F(CommandLineTest, APathThatIsNotARegularFileIsRefusedAndLogged) {
  const std::string work = tempHome.workingDirectory();
  testing::writeTextFile(work + "/page.html", "<p>here</p>");
  // Nothing ever opens the pipe for writing, so a check that opened it for an ordinary blocking
  // read would hang here instead of failing.
  ASSERT_EQ(::mkfifo((work + "/pipe").c_str(), 0600), 0);
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = work + "/socket";
  // sun_path is a fixed array. Staying strictly below its size leaves room for the terminating
  // zero, which the {} initialisation has already put there, since copy() adds none.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  // bind creates the socket's entry in the file system, which is all this case needs; nobody has
  // to listen on it.
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The two links cover both outcomes: the kind is judged by the link's target, so "zeros" counts
  // as a character device, while "linked.html" is accepted and keeps the link's own name in its
  // URL.
  std::filesystem::create_symlink("/dev/zero", work + "/zeros");
  std::filesystem::create_symlink(work + "/page.html", work + "/linked.html");
  std::filesystem::create_directory(work + "/folder");
  struct Case {
    std::string argument;
    std::optional<std::string> url;  // nothing: refused
    std::string kind;
  } cases[] = {
      {"/dev/zero", {}, "a character device"},
      {"file:///dev/zero", {}, "a character device"},
      {"./zeros", {}, "a character device"},
      {"pipe", {}, "a named pipe"},
      {work + "/socket", {}, "a socket"},
      {"page.html", "file://" + work + "/page.html", ""},
      {"linked.html", "file://" + work + "/linked.html", ""},
      {"folder", "file://" + work + "/folder", ""},
      {"/no/such/file.html", "file:///no/such/file.html", ""},
  };
  // Copied into a vector because the block device case is added only on some machines.
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Block devices exist only where the machine gives the test one.
  if (std::filesystem::is_block_file("/dev/loop0"))
    all.push_back({"/dev/loop0", {}, "a block device"});
  for (const Case& c : all) {
    // A new capture for each case, so the lines compared below belong to this argument alone.
    testing::LogCapture log;
    const CommandLineRequest request = CommandLineRequest::fromArguments(
        {{}, {c.argument, "https://ok.example/"}, work}, twoProfiles());
    // The second address is good in every case and must open whatever happens to the first. An
    // accepted first argument goes in front of it, as URLs keep the order of the arguments.
    std::vector<std::string> urls{"https://ok.example/"};
    if (c.url) urls.insert(urls.begin(), *c.url);
    EXPECT_EQ(request.urls, urls) << c.argument;
    if (c.url) {
      EXPECT_EQ(request.exitStatus, 0) << c.argument;
      EXPECT_TRUE(request.errors.empty()) << c.argument;
      continue;
    }
    EXPECT_EQ(request.exitStatus, CommandLineRequest::kRefusedAddress) << c.argument;
    // The argument is quoted as typed, not as resolved: "./zeros" gives: Not opened: "./zeros" is
    // a character device; and so on. The same sentence must come back as the error and, after its
    // tag, as the single log line.
    const std::string expected = "Not opened: \"" + c.argument + "\" is " + c.kind +
                                 "; Quill Browser opens regular files and directories.";
    EXPECT_EQ(request.errors, std::vector<std::string>{expected}) << c.argument;
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[CommandLine] " + expected}) << c.argument;
  }
  ::close(listening);
}

// The browser's side: where the tiles of a launch go.
class CommandLineOpeningTest : public testing::TempHomeTest {
 protected:
  // Writes a session with one workspace, "0", holding the given URL and profile pairs in order. It
  // must be called before the harness starts. The URLs go into the JSON unescaped, so they must
  // not contain quotes or backslashes.
  static void saveSessionOf(const std::vector<std::pair<std::string, std::int64_t>>& tiles) {
    std::string list;
    for (const auto& [url, profile] : tiles) {
      if (!list.empty()) list += ", ";
      list += R"({"url": ")" + url + R"(", "profileId": )" + std::to_string(profile) + "}";
    }
    testing::writeTextFile(sessionPath(),
                           R"({"workspaces": [{"workspaceId": "0", "tiles": [)" + list + "]}]}");
  }
  // The ids come in tile order, so each position matches the same position in harness.tileUrls().
  static std::vector<std::int64_t> profilesOf(AppHarness& harness) {
    std::vector<std::int64_t> profiles;
    for (const TilePtr& tile : harness.app().tileManager().tiles())
      profiles.push_back(tile->profileId);
    return profiles;
  }
  // Gives "" when no tile is active, so a comparison fails with a readable message instead of
  // dereferencing null.
  static std::string activeUrl(AppHarness& harness) {
    const TilePtr active = harness.app().tileManager().activeTile();
    return active ? active->url : "";
  }
};

// The saved file names no active tile, and s1, the first, is the one the new tiles follow. c1 goes
// after s1 and c2 after c1, both taking profile 2 from s1, and the last one opened ends up active.
// Giving s2 another profile shows that the neighbour on the right has no say.
TEST_F(CommandLineOpeningTest, ALaunchsUrlsFollowTheRestoredActiveTileInItsProfile) {
  saveSessionOf({{"https://s1/", 2}, {"https://s2/", 1}});
  AppHarness harness(twoProfiles());
  // Asked for before the saved session has even been read.
  BrowserAppState& app = harness.startUnsettled();
  app.commandLine().open({"https://c1/", "https://c2/"}, std::nullopt);
  harness.settle();
  EXPECT_EQ(harness.tileUrls(),
            (std::vector<std::string>{"https://s1/", "https://c1/", "https://c2/", "https://s2/"}));
  EXPECT_EQ(profilesOf(harness), (std::vector<std::int64_t>{2, 2, 2, 1}));
  EXPECT_EQ(activeUrl(harness), "https://c2/");
}

TEST_F(CommandLineOpeningTest, ALaterLaunchOpensAfterTheActiveTileOrInTheProfileGiven) {
  saveSessionOf({{"https://s1/", 1}, {"https://s2/", 1}, {"https://s3/", 1}});
  AppHarness harness(twoProfiles());
  BrowserAppState& app = harness.start();
  // Makes s2 active, so c1 opens after it, in the requested profile 2, and becomes active itself.
  // The second launch names no profile: c2 follows c1 and takes profile 2 from it, although the
  // restored tiles are in profile 1.
  app.tileManager().switchToIndex(1);
  app.commandLine().open({"https://c1/"}, 2);
  harness.settle();
  app.commandLine().open({"https://c2/"}, std::nullopt);
  harness.settle();
  EXPECT_EQ(harness.tileUrls(),
            (std::vector<std::string>{"https://s1/", "https://s2/", "https://c1/", "https://c2/",
                                      "https://s3/"}));
  EXPECT_EQ(profilesOf(harness), (std::vector<std::int64_t>{1, 1, 2, 2, 1}));
  EXPECT_EQ(activeUrl(harness), "https://c2/");
}

TEST_F(CommandLineOpeningTest, AddressesBeyondTheFreePlacesAreRefusedWithANotice) {
  saveSessionOf({{"https://s1/", 1}, {"https://s2/", 1}});
  AppConfig config = twoProfiles();
  // Three places with two restored tiles leave one free: c1 takes it, and c2 and c3 make up the "2
  // pages" of the notice.
  config.layout.tiles = 3;
  AppHarness harness(config);
  harness.startUnsettled().commandLine().open({"https://c1/", "https://c2/", "https://c3/"},
                                              std::nullopt);
  harness.settle();
  // The user's tiles stay; the one free place takes the first address.
  EXPECT_EQ(harness.tileUrls(),
            (std::vector<std::string>{"https://s1/", "https://c1/", "https://s2/"}));
  // No tile was closed to make room, so there is nothing to offer back.
  EXPECT_FALSE(harness.app().notificationManager().evictionState());
  const RefusedOpeningsNotice& notice = harness.app().refusedOpeningsNotice();
  EXPECT_EQ(notice.text(), "2 pages from another program were not opened: no tile was free");
  // The notice goes away by itself once its display time has passed on the harness's loop.
  harness.loop.advance(RefusedOpeningsNotice::kShownFor);
  EXPECT_FALSE(notice.text());
}

// A single address is treated differently from several: with both places taken it still opens,
// after the active s1, and the last tile, s2, makes room. The user gets an undo offer for s2
// instead of the refusal notice.
TEST_F(CommandLineOpeningTest, OneAddressWhenNoPlaceIsFreeEvictsTheLastTileWithAnUndoOffer) {
  saveSessionOf({{"https://s1/", 1}, {"https://s2/", 1}});
  AppConfig config = twoProfiles();
  config.layout.tiles = 2;
  AppHarness harness(config);
  harness.startUnsettled().commandLine().open({"https://c1/"}, std::nullopt);
  harness.settle();
  EXPECT_EQ(harness.tileUrls(), (std::vector<std::string>{"https://s1/", "https://c1/"}));
  const auto& offer = harness.app().notificationManager().evictionState();
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->evicted.url, "https://s2/");
  EXPECT_FALSE(harness.app().refusedOpeningsNotice().text());
}

// With no restored tile to follow, the URLs open in the order given and in profile 1, the first
// one configured, and no blank tile is left beside them.
TEST_F(CommandLineOpeningTest, WithoutASavedSessionTheUrlsAreTheTiles) {
  AppHarness harness(twoProfiles());
  harness.startUnsettled().commandLine().open({"https://c1/", "https://c2/"}, std::nullopt);
  harness.settle();
  EXPECT_EQ(harness.tileUrls(), (std::vector<std::string>{"https://c1/", "https://c2/"}));
  EXPECT_EQ(profilesOf(harness), (std::vector<std::int64_t>{1, 1}));
}

}  // namespace
}  // namespace quill

namespace quill {
namespace {

TEST(PrivateCommandLine, PrivateOpensItsAddressesOrAnEmptyTileAndTakesThePlaceOfProfile) {
  AppConfig config;
  // A profile is requested as well, to show that private mode drops it: profileId stays empty
  // instead of becoming 2.
  CommandLineArguments arguments{"2", {"https://a.example/"}, "/"};
  arguments.privateProfile = true;
  const CommandLineRequest request = CommandLineRequest::fromArguments(arguments, config);
  EXPECT_TRUE(request.inPrivateProfile);
  EXPECT_EQ(request.profileId, std::nullopt);
  EXPECT_EQ(request.urls, std::vector<std::string>{"https://a.example/"});

  // No addresses at all: private mode supplies about:blank so that the launch still has a tile to
  // show.
  CommandLineArguments bare{std::nullopt, {}, "/"};
  bare.privateProfile = true;
  EXPECT_EQ(CommandLineRequest::fromArguments(bare, config).urls,
            std::vector<std::string>{"about:blank"});
}

}  // namespace
}  // namespace quill
