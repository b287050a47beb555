#pragma once

#include <string>
#include <vector>

#include "base/async/task.h"
#include "core/app/command_line_openings.h"
#include "core/app/private_profile_maker.h"
#include "core/browser/browser_controller.h"
#include "core/tiles/tile_manager.h"

namespace quill {

// Where the user asks for a private profile: the tile bar's "New private profile" and the
// command line's `--private`.
class PrivateProfileOpenings {
 public:
  PrivateProfileOpenings(const AppConfig& config, SettingsWriter& writer, TileManager& tiles,
                         BrowserController& controller, CommandLineOpenings& commandLine)
      : maker_(config, writer), tiles_(tiles), controller_(controller), commandLine_(commandLine) {}
  PrivateProfileOpenings(const PrivateProfileOpenings&) = delete;
  PrivateProfileOpenings& operator=(const PrivateProfileOpenings&) = delete;

  // The tile goes on at its address in a new private profile, as a profile button would take it.
  Task<void> switchToNewPrivateProfile(std::string tileId);
  // The addresses open in the first private profile, made when there is none.
  Task<void> openFromCommandLine(std::vector<std::string> urls);

 private:
  PrivateProfileMaker maker_;
  TileManager& tiles_;
  BrowserController& controller_;
  CommandLineOpenings& commandLine_;
};

}  // namespace quill
