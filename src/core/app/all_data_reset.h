#pragma once

#include "base/async/task.h"
#include "base/utils/file_queue.h"
#include "core/app/history_model.h"
#include "core/app/page_openings.h"
#include "core/app/session_keeper.h"
#include "core/browser/browser_controller.h"
#include "core/config/app_config.h"
#include "core/hotkeys/ui_visibility_state.h"
#include "core/layout/layout_manager.h"
#include "core/notifications/save_tracker.h"
#include "core/page/page_tools.h"
#include "core/tiles/tile_manager.h"
#include "core/webview/webview_host.h"

namespace quill {

// What resetting all data empties and sets back.
struct ResetParts {
  FileQueue& files;
  SaveTracker& saves;
  HistoryModel& history;
  SessionKeeper& session;
  PageTools& pageTools;
  TileManager& tiles;
  LayoutManager& layout;
  UiVisibilityState& visibility;
  BrowserController& controller;
  WebViewHost& host;
  PageOpenings& openings;
};

// Resets all data: the history, the session, the zoom levels, every tile, the layout, the bars,
// the websites' data and the saved credentials; one blank tile remains.
class AllDataReset {
 public:
  AllDataReset(const AppConfig& config, ResetParts parts) : config_(config), parts_(parts) {}
  AllDataReset(const AllDataReset&) = delete;
  AllDataReset& operator=(const AllDataReset&) = delete;

  Task<void> run();
  // While it runs, visits are not counted.
  bool inProgress() const { return inProgress_; }

 private:
  Task<void> clearEverything();

  const AppConfig& config_;
  ResetParts parts_;
  bool inProgress_ = false;
};

}  // namespace quill
