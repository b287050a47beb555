#pragma once

#include <glib.h>

#include <chrono>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quill::testing {

// The built program (or another), started from outside with arguments and changes to the
// test's environment; its standard output and error are kept as they come.
class BrowserProcess {
 public:
  // A value of nothing removes the variable.
  using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

  explicit BrowserProcess(std::vector<std::string> arguments = {},
                          const EnvironmentChanges& environment = {},
                          std::string program = QUILL_BROWSER_BINARY);
  ~BrowserProcess();
  BrowserProcess(const BrowserProcess&) = delete;
  BrowserProcess& operator=(const BrowserProcess&) = delete;

  // The window is shown and active.
  bool waitForWindow();
  bool waitForExit(std::chrono::milliseconds timeout);
  bool terminate();
  // The middle of the address field the program last logged, in its window's coordinates.
  std::optional<std::pair<int, int>> addressFieldCentre() const;
  // The middle of the address field of the tile at the top left, where each tile's field was
  // last logged.
  std::optional<std::pair<int, int>> topLeftAddressFieldCentre() const;
  bool exitedCleanly() const { return exitStatus() == 0; }
  // Nothing while it runs or when a signal ended it.
  std::optional<int> exitStatus() const;
  // How it ended, for a failure's message.
  std::string howItEnded() const;
  bool running() const { return !exited_; }
  GPid pid() const { return pid_; }
  // Standard output and error, interleaved.
  const std::string& log() const { return log_; }

 private:
  static gboolean readLog(GIOChannel* channel, GIOCondition, gpointer data);

  GPid pid_ = 0;
  bool exited_ = false;
  int waitStatus_ = -1;
  std::vector<GIOChannel*> logChannels_;
  std::string log_;
};

}  // namespace quill::testing
