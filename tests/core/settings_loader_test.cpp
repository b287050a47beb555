#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "app_harness.h"
#include "base/utils/file_queue.h"
#include "base/utils/files.h"
#include "core/config/settings_loader.h"
#include "log_capture.h"
#include "temp_home.h"
#include "test_assets.h"

namespace quill {
namespace {

using testing::InMemoryAssets;
using testing::readTextFile;
using testing::writeTextFile;

class SettingsLoaderTest : public testing::TempHomeTest {
 protected:
  void save(Json object) {
    Task<void> saving = saveSettingsJson(files, std::move(object));
    loop.runUntil([&] { return saving.isReady(); });
    saving.get();
  }

  testing::VirtualEventLoop loop;
  FileQueue files{testing::inlineRunner(loop)};
};

mode_t modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST_F(SettingsLoaderTest, PathFollowsHomeAsWrittenOrFallsBackToTheWorkingDirectory) {
  struct Case {
    const char* home;  // nullptr: unset
    std::string expected;
  } cases[] = {
      {"/home/ada", "/home/ada/.config/com.larkspire.quillbrowser/settings.json"},
      {"/home/ada/", "/home/ada//.config/com.larkspire.quillbrowser/settings.json"},
      {"", "config/settings.json"},
      {nullptr, "config/settings.json"},
  };
  for (const Case& c : cases) {
    if (c.home) {
      ::setenv("HOME", c.home, 1);
    } else {
      ::unsetenv("HOME");
    }
    EXPECT_EQ(resolveSettingsPath(), c.expected) << (c.home ? c.home : "(unset)");
  }
  EXPECT_EQ(settingsDirectory(), "config");
}

TEST_F(SettingsLoaderTest, FirstStartCopiesTheWorkingDirectoryFileByteForByte) {
  const std::string original = "{ \"layout\" :{\"tiles\":2}}\n\n  ";
  writeTextFile("config/config.json", original);
  Task<void> task = ensureSettingsFile(tempHome.settingsPath());
  task.get();
  EXPECT_EQ(readTextFile(tempHome.settingsPath()), original);
}

TEST_F(SettingsLoaderTest, FirstStartWritesThePackagedSettingsThenTheBuiltInText) {
  Task<void> packaged = ensureSettingsFile(tempHome.settingsPath());
  packaged.get();
  EXPECT_EQ(readTextFile(tempHome.settingsPath()),
            *packagedAssets().loadText("config/settings.json"));

  const std::string otherPath = tempHome.home() + "/other/settings.json";
  const InMemoryAssets noAssets;
  Task<void> builtIn = ensureSettingsFile(otherPath, noAssets);
  builtIn.get();
  EXPECT_EQ(readTextFile(otherPath), defaultSettingsJson());
}

TEST_F(SettingsLoaderTest, ExistingFileIsLeftAlone) {
  writeTextFile(tempHome.settingsPath(), "not even json");
  writeTextFile("config/config.json", "{}");
  Task<void> task = ensureSettingsFile(tempHome.settingsPath());
  task.get();
  EXPECT_EQ(readTextFile(tempHome.settingsPath()), "not even json");
}

TEST_F(SettingsLoaderTest, CreatedDirectoryIsPrivateAndFilesAreOwnerOnly) {
  Task<void> task = ensureSettingsFile(tempHome.settingsPath());
  task.get();
  EXPECT_EQ(modeOf(parentDirectory(tempHome.settingsPath())), 0700u);
  EXPECT_EQ(modeOf(tempHome.settingsPath()), 0600u);
}

TEST_F(SettingsLoaderTest, BuiltInDefaultTextIsExact) {
  EXPECT_EQ(defaultSettingsJson(),
            "{\n"
            "  \"layout\": {\n"
            "    \"tiles\": 4,\n"
            "    \"custom\": {}\n"
            "  },\n"
            "  \"profiles\": [\n"
            "    {\n"
            "      \"id\": 1,\n"
            "      \"label\": \"Personal\",\n"
            "      \"color\": \"#43A047\"\n"
            "    },\n"
            "    {\n"
            "      \"id\": 2,\n"
            "      \"label\": \"Work\",\n"
            "      \"color\": \"#1E88E5\"\n"
            "    }\n"
            "  ],\n"
            "  \"search\": {\n"
            "    \"url\": \"https://www.google.com/search?q=%s\"\n"
            "  },\n"
            "  \"history\": {\n"
            "    \"maxEntries\": 1000\n"
            "  }\n"
            "}");
}

TEST_F(SettingsLoaderTest, SaveKeepsKeyOrderIndentsByTwoAndEndsWithoutNewline) {
  Json object = Json::object();
  object["zeta"] = Json::array();
  object["alpha"] = Json{{"b", 1.5}, {"a", "é"}};
  object["empty"] = Json::object();
  save(object);
  EXPECT_EQ(readTextFile(tempHome.settingsPath()),
            "{\n  \"zeta\": [],\n  \"alpha\": {\n    \"b\": 1.5,\n    \"a\": \"é\"\n  },\n"
            "  \"empty\": {}\n}");
}

TEST_F(SettingsLoaderTest, SaveWritesThroughASymlinkAndKeepsTheLink) {
  const std::string realFile = tempHome.home() + "/dotfiles/settings.json";
  writeTextFile(realFile, "{}");
  std::filesystem::create_directories(parentDirectory(tempHome.settingsPath()));
  std::filesystem::create_symlink("../../dotfiles/settings.json", tempHome.settingsPath());
  save(Json{{"theme", "dark"}});
  EXPECT_TRUE(std::filesystem::is_symlink(tempHome.settingsPath()));
  EXPECT_EQ(readTextFile(realFile), "{\n  \"theme\": \"dark\"\n}");
}

TEST_F(SettingsLoaderTest, FailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  // A directory in the way cannot be replaced by a file, even as root.
  const std::string blocked = tempHome.home() + "/blocked";
  writeTextFile(blocked + "/keep.txt", "kept");
  EXPECT_THROW(writeFileAtomically(blocked, "new"), std::system_error);
  EXPECT_EQ(readTextFile(blocked + "/keep.txt"), "kept");
  for (const auto& entry : std::filesystem::directory_iterator(tempHome.home()))
    EXPECT_EQ(entry.path().filename().string().rfind(".blocked", 0), std::string::npos);
}

TEST_F(SettingsLoaderTest, LeftoverTemporaryFilesOfAKilledWriteAreRemoved) {
  const std::string directory = tempHome.home() + "/state";
  createPrivateDirectories(directory);
  for (const char* name :
       {"session.json", ".session.json.Ab12Cd", ".session.json.Ab12C", ".history.json.Ab12Cd"})
    testing::writeTextFile(directory + "/" + name, "x");
  removeLeftoverTemporaryFiles(directory + "/session.json");
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    left.insert(entry.path().filename());
  EXPECT_EQ(left,
            (std::set<std::string>{"session.json", ".session.json.Ab12C", ".history.json.Ab12Cd"}));
}

TEST_F(SettingsLoaderTest, ReadingRefusesSpecialAndOversizedFilesWithoutBlocking) {
  const std::string dir = tempHome.home();
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir + "/zero");
  writeTextFile(dir + "/big", std::string(11, 'x'));
  writeTextFile(dir + "/fits", std::string(10, 'x'));
  std::filesystem::create_directory(dir + "/folder");
  struct Case {
    const char* name;
    bool refused;
    std::optional<std::string> contents;
  } cases[] = {
      {"fifo", true, std::nullopt},    {"zero", true, std::nullopt},
      {"big", true, std::nullopt},     {"fits", false, std::string(10, 'x')},
      {"folder", false, std::nullopt}, {"missing", false, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string path = dir + "/" + c.name;
    if (c.refused) {
      EXPECT_THROW(readFileIfExists(path, 10), RefusedFileError) << c.name;
    } else {
      EXPECT_EQ(readFileIfExists(path, 10), c.contents) << c.name;
    }
  }
  // A settings file that is a FIFO is read as empty, with one line saying why.
  std::filesystem::remove(tempHome.settingsPath());
  std::filesystem::create_directories(std::filesystem::path(tempHome.settingsPath()).parent_path());
  ASSERT_EQ(::mkfifo(tempHome.settingsPath().c_str(), 0600), 0);
  testing::LogCapture log;
  Task<Json> loading = loadJsonFile(tempHome.settingsPath());
  EXPECT_EQ(loading.get(), Json::object());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("is not a regular file"), std::string::npos) << log.lines()[0];
}

TEST_F(SettingsLoaderTest, ReadingFallsBackToAnEmptyObject) {
  struct Case {
    const char* name;
    std::optional<std::string> text;  // nothing: no file
    bool logged;
  } cases[] = {
      {"missing", std::nullopt, false},
      {"blank", " \n\t\xEF\xBB\xBF ", false},
      {"array", "[1, 2]", false},
      {"number", "42", false},
      {"null", "null", false},
      {"truncated", "{\"layout\": {", true},
      {"invalid UTF-8", "{\"label\": \"\xC3\x28\"}", true},
      {"nested 100000 deep", std::string(100000, '[') + std::string(100000, ']'), true},
      {"number beyond a double", R"({"history": {"maxEntries": 44444e4444}})", true},
  };
  for (const Case& c : cases) {
    const std::string path = tempHome.home() + "/read.json";
    std::filesystem::remove(path);
    if (c.text) writeTextFile(path, *c.text);
    testing::LogCapture log;
    Task<Json> task = loadJsonFile(path);
    EXPECT_EQ(task.get(), Json::object()) << c.name;
    ASSERT_EQ(log.lines().size(), c.logged ? 1u : 0u) << c.name;
    if (c.logged) {
      EXPECT_NE(log.lines()[0].find(path), std::string::npos) << c.name;
    }
  }
}

TEST_F(SettingsLoaderTest, ReadingKeepsTheFileOrderOfKeys) {
  writeTextFile(tempHome.settingsPath(), R"({"theme": "dark", "layout": {"tiles": 2}, "a": 1})");
  Task<Json> task = loadSettingsJson();
  const Json object = task.get();
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"theme", "layout", "a"}));
}

TEST(SettingsDraftMergeTest, PutsTheDialogValuesInAndKeepsEverythingElse) {
  const SettingsDraft draft{"dark", 6, {{3, "B", "#E53935"}}, "https://s.example/?q=%s"};
  const std::string profiles = R"("profiles":[{"id":3,"label":"B","color":"#E53935"}])";
  struct Case {
    const char* what;
    const char* before;
    std::string after;
  } cases[] = {
      {"an empty file gains every section", "{}",
       R"({"layout":{"tiles":6},"theme":"dark","search":{"url":"https://s.example/?q=%s"},)" +
           profiles + "}"},
      {"other keys and their order stay",
       R"({"unknown":[1],"layout":{"custom":{"a":1},"tiles":2},"search":{"url":"x","extra":true}})",
       R"({"unknown":[1],"layout":{"custom":{"a":1},"tiles":6},"search":{"url":"https://s.example/?q=%s","extra":true},"theme":"dark",)" +
           profiles + "}"},
      {"a theme object keeps its colours", R"({"theme":{"mode":"light","colors":{"dark":{}}}})",
       R"({"theme":{"mode":"dark","colors":{"dark":{}}},"layout":{"tiles":6},"search":{"url":"https://s.example/?q=%s"},)" +
           profiles + "}"},
      {"null sections are replaced",
       R"({"layout":null,"search":null,"theme":null,"profiles":null})",
       R"({"layout":{"tiles":6},"search":{"url":"https://s.example/?q=%s"},"theme":"dark",)" +
           profiles + "}"},
  };
  for (const Case& c : cases) {
    const Json merged = mergeSettingsDraft(Json::parse(c.before), draft);
    EXPECT_EQ(merged.dump(), c.after) << c.what;
  }
}

// A newer version's keys in a profile's entry outlive a save by this one.
TEST(SettingsDraftMergeTest, AProfileKeepsTheKeysThisVersionDoesNotKnow) {
  ProfileConfig work{2, "Work", "#1E88E5"};
  work.proxy = "socks5://127.0.0.1:9050";
  const ProfileConfig fresh{7, "New", "#E53935"};
  const SettingsDraft draft{"dark", 4, {work, fresh}, "https://s.example/?q=%s"};
  const Json merged = mergeSettingsDraft(
      Json::parse(R"({"profiles":[)"
                  R"({"id":1,"label":"Gone","future":1},)"
                  R"({"icon":"case","id":2,"label":"Job","private":true,"contentBlocking":true,)"
                  R"("sync":{"on":true}}, 3, {"id":7,"label":"Reused","later":[1]}]})"),
      draft);
  EXPECT_EQ(merged["profiles"].dump(),
            R"([{"icon":"case","id":2,"label":"Work","sync":{"on":true},"color":"#1E88E5",)"
            R"("proxy":"socks5://127.0.0.1:9050"},)"
            R"({"id":7,"label":"New","later":[1],"color":"#E53935"}])")
      << "matched by id, in the dialog's order; what the dialog turned off is gone";
}

TEST(SettingsDraftMergeTest, RefusesSectionsThatAreNotObjects) {
  const SettingsDraft draft{"dark", 2, {{1, "A", "#43A047"}}, "https://s.example/?q=%s"};
  for (const char* before : {R"({"layout":"grid"})", R"({"search":[1]})", R"({"layout":3})"})
    EXPECT_THROW(mergeSettingsDraft(Json::parse(before), draft), std::runtime_error) << before;
}

}  // namespace
}  // namespace quill
