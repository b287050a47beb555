// Main-thread time of one session save with 9 tiles: building the data and handing the text to
// the file queue; the write itself runs on a worker thread.
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/config/session_store.h"

int main() {
  const std::string home =
      (std::filesystem::temp_directory_path() / "quill-session-bench").string();
  std::filesystem::create_directories(home);
  // Set before the file queue and its workers exist, because changing the environment while
  // another thread reads it is a data race.
  g_setenv("HOME", home.c_str(), TRUE);
  quill::FileQueue files(quill::threadPoolRunner());
  std::vector<double> mainThread;
  std::vector<double> total;
  for (int run = 0; run < 15; ++run) {
    quill::SessionData session;
    quill::SessionWorkspace workspace;
    for (int i = 0; i < 9; ++i) {
      quill::SessionTile tile;
      tile.url =
          "https://tile" + std::to_string(i) + ".example.org/a/long/path?q=" + std::to_string(run);
      // Tiles 0, 1 and 2 get profiles 1, 2 and 3, then the pattern repeats, so three tiles share
      // each profile.
      tile.profileId = i % 3 + 1;
      workspace.tiles.push_back(tile);
    }
    session.workspaces.push_back(workspace);
    // The clock starts once the session is filled. The first figure ends when saveSession returns,
    // the second when its task is ready.
    const auto start = std::chrono::steady_clock::now();
    // The task is kept so that the loop below can turn the main context until the save is over.
    quill::Task<void> saving = quill::saveSession(files, std::move(session));
    mainThread.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    while (!saving.isReady()) g_main_context_iteration(nullptr, TRUE);
    total.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  for (auto* runs : {&mainThread, &total}) std::sort(runs->begin(), runs->end());
  // Of 15 sorted runs, index 7 is the median.
  std::printf(
      "session save, 9 tiles: main thread median %.3f ms (min %.3f, max %.3f); until on disk "
      "median %.3f ms\n",
      mainThread[7], mainThread.front(), mainThread.back(), total[7]);
  std::filesystem::remove_all(home);
  return 0;
}
