/*
 * Decides what a launch does from two pieces of state: program_, set once the browser runs, and
 * startRefused_, set when the settings directory could not be written. commandLine leads to start
 * while there is no program and to openInProgram afterwards. start keeps a fixed order: the lock,
 * the leftover files, the settings, the request, the program. finish comes last and ends the
 * program.
 */
#include "core/lifecycle/launch_handler.h"

#include <glib/gi18n.h>
#include <exception>

#include "base/utils/debug_log.h"
#include "base/utils/files.h"
#include "base/utils/text_with.h"
#include "core/config/settings_loader.h"

namespace quill {
namespace {

// Errors go to the launching process's standard error.
CommandLineRequest requestOf(const CommandLineArguments& arguments, const AppConfig& config,
                             const CommandLineOptions::ErrorOutput& errors) {
  // The profile is checked against the configuration, so the settings must be loaded before this
  // is called.
  CommandLineRequest request = CommandLineRequest::fromArguments(arguments, config);
  for (const std::string& error : request.errors) errors(error + "\n");
  return request;
}

}  // namespace

int LaunchHandler::commandLine(const CommandLineArguments& arguments,
                               const CommandLineOptions::ErrorOutput& errors) {
  // An exception from either path becomes a message and exit status 1 instead of leaving this
  // method.
  try {
    // lock_ still holds the refused outcome and its message. The directory is not tried again in
    // this process.
    if (startRefused_) {
      errors(lock_->message() + "\n");
      parts_.showStartupError(lock_->message());
      return 1;
    }
    if (!program_) return start(arguments, errors);
    return openInProgram(arguments, errors);
  } catch (const std::exception& error) {
    errors(textWith(_("Quill Browser could not start: %s"), error.what()) + "\n");
    return 1;
  }
}

void LaunchHandler::activate() {
  if (program_) program_->present();
}

int LaunchHandler::finish(int runStatus) {
  // The program goes first, while lock_ still keeps other instances from writing the same files.
  program_.reset();
  return startRefused_ ? 1 : runStatus;
}

int LaunchHandler::start(const CommandLineArguments& arguments,
                         const CommandLineOptions::ErrorOutput& errors) {
  // Keeps a second instance from writing the same files when no session bus makes the
  // application unique, and a session from starting where nothing it changes can be saved.
  lock_.emplace(SettingsDirectoryLock::acquire(settingsDirectory()));
  switch (lock_->outcome()) {
    // startRefused_ stays false here: no error window opens, and finish returns the main loop's
    // own status.
    case SettingsDirectoryLock::Outcome::alreadyRunning: {
      std::string message = lock_->message() + "\n";
      if (!parts_.hasSessionBus())
        message +=
            std::string(_("Handing addresses to the running Quill Browser needs a session bus, and "
                          "none was found.")) +
            "\n";
      errors(message);
      return 1;
    }
    case SettingsDirectoryLock::Outcome::cannotWrite:
      errors(lock_->message() + "\n");
      debugLog(lock_->logMessage());
      // Makes later launches repeat the message and finish return 1.
      startRefused_ = true;
      parts_.showStartupError(lock_->message());
      return 1;
    case SettingsDirectoryLock::Outcome::locked:
      break;
  }
  // Holding the lock, no other writer exists.
  for (const std::string& path : parts_.savedFiles) removeLeftoverTemporaryFiles(path);
  // Settings, then the application information, then the logging switch.
  Task<StartupConfiguration> loading = loadStartupConfiguration();
  StartupConfiguration startup = loading.get();
  const CommandLineRequest request = requestOf(arguments, startup.config, errors);
  // An unknown profile ends the launch before startProgram, so no browser starts. Other errors are
  // printed and the launch goes on, with their status returned at the end.
  if (request.exitStatus == CommandLineRequest::kUnknownProfile) return request.exitStatus;
  // startup is moved from here on, which is why the request was built from its config first.
  program_ = parts_.startProgram(std::move(startup));
  program_->open(request);
  return request.exitStatus;
}

int LaunchHandler::openInProgram(const CommandLineArguments& arguments,
                                 const CommandLineOptions::ErrorOutput& errors) {
  const CommandLineRequest request = requestOf(arguments, program_->config(), errors);
  // The running program is left as it is: nothing opens and its window is not presented.
  if (request.exitStatus == CommandLineRequest::kUnknownProfile) return request.exitStatus;
  program_->open(request);
  program_->present();
  return request.exitStatus;
}

}  // namespace quill
