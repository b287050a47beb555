/*
 * Runs whole launches through a LaunchHandler whose program is a recording fake, and checks the
 * exit code, the text sent back to the launch and what reached the program. The callbacks from the
 * fixture's parts() read its members when they are called, so a test sets startFailure or
 * sessionBus before a launch and reads program, errors and startupErrorsShown after it. The
 * settings directory and its lock lie in the temporary home, so a test can hold the lock itself to
 * play another instance, or try to acquire it to see whether a handler still has it.
 */
#include "core/lifecycle/launch_handler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/utils/files.h"
#include "core/config/settings_loader.h"
#include "log_capture.h"
#include "temp_home.h"

namespace quill {
namespace {

// What the launches did to the browser they started.
struct ProgramRecord {
  int starts = 0;
  int presents = 0;
  // Goes back to false in the program's destructor, so the record has to live outside the program
  // to show that it ended.
  bool running = false;
  std::vector<std::vector<std::string>> opened;
};

class RecordingProgram final : public LaunchHandler::Program {
 public:
  RecordingProgram(ProgramRecord& record, StartupConfiguration startup)
      : record_(record), startup_(std::move(startup)) {
    ++record_.starts;
    record_.running = true;
  }
  ~RecordingProgram() override { record_.running = false; }
  const AppConfig& config() const override { return startup_.config; }
  void open(const CommandLineRequest& request) override { record_.opened.push_back(request.urls); }
  void present() override { ++record_.presents; }

 private:
  // Belongs to the fixture. The tests keep their LaunchHandler local, so the program is gone
  // before the record is.
  ProgramRecord& record_;
  // Kept as a member because config() returns a reference into it.
  StartupConfiguration startup_;
};

class LaunchHandlerTest : public testing::TempHomeTest {
 protected:
  LaunchHandler::Parts parts() {
    return {{settingsDirectory() + "/session.json"},
            [this](StartupConfiguration startup) -> std::unique_ptr<LaunchHandler::Program> {
              // Throws before a RecordingProgram exists, so a failed start leaves the record
              // untouched.
              if (!startFailure.empty()) throw std::runtime_error(startFailure);
              return std::make_unique<RecordingProgram>(program, std::move(startup));
            },
            [this](const std::string& message) { startupErrorsShown.push_back(message); },
            [this] { return sessionBus; }};
  }

  int launch(LaunchHandler& launches, CommandLineArguments arguments) {
    // Appends, so the texts of several launches in one test run together until the test clears
    // them.
    return launches.commandLine(arguments, [this](const std::string& text) { errors += text; });
  }

  ProgramRecord program;
  std::vector<std::string> startupErrorsShown;
  std::string errors;
  std::string startFailure;
  bool sessionBus = true;
};

TEST_F(LaunchHandlerTest, TheFirstLaunchStartsTheBrowserAndLaterOnesOpenInIt) {
  // Named after the session file that parts() lists, with a leading dot and a random-looking
  // ending; the first launch has to clear it away.
  const std::string leftover = settingsDirectory() + "/.session.json.Ab12Cd";
  testing::writeTextFile(leftover, "a killed run's half-written session");
  {
    LaunchHandler launches(parts());
    EXPECT_EQ(launch(launches, {{}, {"https://a.test/"}, tempHome.workingDirectory()}), 0);
    EXPECT_EQ(program.starts, 1);
    EXPECT_EQ(program.presents, 0) << "a starting program shows its window itself";
    EXPECT_FALSE(std::filesystem::exists(leftover));

    EXPECT_EQ(launch(launches, {"2", {"https://b.test/"}, tempHome.workingDirectory()}), 0);
    // The refused launch opens nothing, so two address lists are recorded for three launches. The
    // two presents fit the accepted later launch and activate().
    EXPECT_EQ(launch(launches, {"9", {"https://c.test/"}, tempHome.workingDirectory()}),
              CommandLineRequest::kUnknownProfile);
    launches.activate();
    EXPECT_EQ(program.starts, 1);
    EXPECT_EQ(program.opened,
              (std::vector<std::vector<std::string>>{{"https://a.test/"}, {"https://b.test/"}}));
    EXPECT_EQ(program.presents, 2);
    EXPECT_NE(errors.find("9"), std::string::npos) << errors;

    // The settings directory stays taken until the program has ended.
    EXPECT_EQ(SettingsDirectoryLock::acquire(settingsDirectory()).outcome(),
              SettingsDirectoryLock::Outcome::alreadyRunning);
    // With no start refused in a window, the exit code passes through unchanged.
    EXPECT_EQ(launches.finish(7), 7);
    EXPECT_FALSE(program.running);
  }
  EXPECT_EQ(SettingsDirectoryLock::acquire(settingsDirectory()).outcome(),
            SettingsDirectoryLock::Outcome::locked);
}

TEST_F(LaunchHandlerTest, AnotherInstanceWithTheSettingsRefusesTheLaunchAndSaysWhy) {
  // Held until the test ends, so both handlers below find the directory taken.
  const SettingsDirectoryLock other = SettingsDirectoryLock::acquire(settingsDirectory());
  ASSERT_EQ(other.outcome(), SettingsDirectoryLock::Outcome::locked);
  const std::string running =
      "Quill Browser is already running with the settings in " + settingsDirectory() + ".\n";
  struct Case {
    bool sessionBus;
    std::string errors;
  } cases[] = {
      {true, running},
      {false, running + "Handing addresses to the running Quill Browser needs a session bus, and "
                        "none was found.\n"},
  };
  for (const Case& c : cases) {
    sessionBus = c.sessionBus;
    errors.clear();
    LaunchHandler launches(parts());
    EXPECT_EQ(launch(launches, {{}, {"https://a.test/"}, tempHome.workingDirectory()}), 1);
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(launches.finish(0), 0);
  }
  EXPECT_EQ(program.starts, 0);
  EXPECT_TRUE(startupErrorsShown.empty());
}

TEST_F(LaunchHandlerTest, SettingsThatCannotBeWrittenRefuseEveryLaunchInAWindow) {
  std::filesystem::create_directories(parentDirectory(settingsDirectory()));
  // A plain file in the folder's place makes creating it fail for any user, which removing
  // permissions would not do for root.
  testing::writeTextFile(settingsDirectory(), "a file where the settings folder should be");
  testing::LogCapture log;
  LaunchHandler launches(parts());
  EXPECT_EQ(launch(launches, {{}, {}, tempHome.workingDirectory()}), 1);
  EXPECT_EQ(launch(launches, {{}, {"https://a.test/"}, tempHome.workingDirectory()}), 1);
  ASSERT_EQ(startupErrorsShown.size(), 2u);
  EXPECT_NE(startupErrorsShown[0].find(settingsDirectory()), std::string::npos)
      << startupErrorsShown[0];
  EXPECT_EQ(startupErrorsShown[1], startupErrorsShown[0]);
  EXPECT_EQ(errors, startupErrorsShown[0] + "\n" + startupErrorsShown[0] + "\n");
  // The second launch shows and returns the same message again, but the log has it once.
  EXPECT_EQ(log.lines(), std::vector<std::string>{startupErrorsShown[0]});
  EXPECT_EQ(program.starts, 0);
  EXPECT_EQ(launches.finish(0), 1) << "the window kept the application running";
}

TEST_F(LaunchHandlerTest, AStartThatFailsTellsTheLaunch) {
  startFailure = "no display";
  LaunchHandler launches(parts());
  EXPECT_EQ(launch(launches, {{}, {}, tempHome.workingDirectory()}), 1);
  EXPECT_EQ(errors, "Quill Browser could not start: no display\n");
}

}  // namespace
}  // namespace quill
