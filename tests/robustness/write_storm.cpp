// Writes the session and history files over and over, as the browser does, until killed.
#include <glib.h>

#include <string>

#include "core/config/history_store.h"
#include "core/config/session_store.h"

int main() {
  quill::FileQueue files(quill::threadPoolRunner());
  for (std::int64_t generation = 0;; ++generation) {
    quill::SessionData session;
    quill::SessionWorkspace workspace;
    // One to nine tiles: generation 8 writes nine and generation 9 goes back to one, so a new
    // version can be shorter than the one it replaces.
    for (std::int64_t i = 0; i <= generation % 9; ++i) {
      quill::SessionTile tile;
      tile.url = "https://tile" + std::to_string(i) + ".example/" + std::to_string(generation);
      tile.profileId = i % 3 + 1;
      workspace.tiles.push_back(tile);
    }
    session.workspaces.push_back(std::move(workspace));
    quill::HistoryData history;
    // 50 to 299 entries: generation 249 writes 299 and generation 250 starts again at 50.
    for (std::int64_t i = 0; i < 50 + generation % 250; ++i) {
      quill::HistoryEntry entry;
      entry.url =
          "https://visited.example/" + std::to_string(i) + "?g=" + std::to_string(generation);
      entry.count = i;
      entry.lastVisited = generation;
      history.put(entry);
    }
    quill::Task<void> sessionSaved = quill::saveSession(files, std::move(session));
    quill::Task<void> historySaved = quill::saveHistory(files, history);
    // Both saves are started before either is waited for. The blocking iteration lets their
    // completions in, and the next generation starts only when both are done, so writes do not
    // pile up.
    while (!sessionSaved.isReady() || !historySaved.isReady())
      g_main_context_iteration(nullptr, TRUE);
  }
}
