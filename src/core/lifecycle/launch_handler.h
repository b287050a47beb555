#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app/app_startup.h"
#include "core/app/command_line_request.h"
#include "core/config/settings_directory_lock.h"
#include "core/lifecycle/command_line_options.h"

namespace quill {

// What each launch does. The first takes the settings directory for this process, clears what a
// killed run left, reads the settings and starts the browser; every later launch (handed over
// by the session bus) opens its addresses in the running one. A start refused for want of
// write access shows why in a window, again at each later launch.
class LaunchHandler {
 public:
  // The started browser.
  class Program {
   public:
    virtual ~Program() = default;
    virtual const AppConfig& config() const = 0;
    virtual void open(const CommandLineRequest& request) = 0;
    virtual void present() = 0;
  };

  struct Parts {
    // The files the program replaces atomically: temporary files beside them are a killed
    // run's once the lock is held.
    std::vector<std::string> savedFiles;
    std::function<std::unique_ptr<Program>(StartupConfiguration startup)> startProgram;
    // Shows, or brings forward, the window that says why the program cannot start. The
    // program ends when it is closed.
    std::function<void(const std::string& message)> showStartupError;
    // Without one, a second launch cannot reach the running one.
    std::function<bool()> hasSessionBus;
  };

  explicit LaunchHandler(Parts parts) : parts_(std::move(parts)) {}

  // The launch's exit status.
  int commandLine(const CommandLineArguments& arguments,
                  const CommandLineOptions::ErrorOutput& errors);
  // A launch without a command line.
  void activate();
  // After the main loop: ends the program while the lock is still held; the exit status, which
  // a refused start makes 1 even where its window kept the application running.
  int finish(int runStatus);

 private:
  int start(const CommandLineArguments& arguments, const CommandLineOptions::ErrorOutput& errors);
  int openInProgram(const CommandLineArguments& arguments,
                    const CommandLineOptions::ErrorOutput& errors);

  Parts parts_;
  std::optional<SettingsDirectoryLock> lock_;
  bool startRefused_ = false;
  // After the lock: ended before it is released.
  std::unique_ptr<Program> program_;
};

}  // namespace quill
