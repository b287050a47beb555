#pragma once

#include <glib.h>

#include <string>
#include <vector>

namespace quill::testing {

// Runs xdotool with the arguments (real X input through XTEST); true when it succeeded.
inline bool xdotool(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  std::string program = "xdotool";
  argv.push_back(program.data());
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  gint status = -1;
  const gboolean spawned = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                        nullptr, nullptr, nullptr, &status, nullptr);
  return spawned && g_spawn_check_wait_status(status, nullptr);
}

}  // namespace quill::testing
