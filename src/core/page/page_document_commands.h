#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/async/task.h"
#include "core/browser/browser_controller.h"
#include "core/hotkeys/key_event.h"
#include "core/hotkeys/keyboard_hub.h"
#include "core/page/page_file_dialogs.h"
#include "core/tiles/tile_manager.h"
#include "core/webview/webview_host.h"

namespace quill {

struct PageDocumentSettings {
  // Where a saved page goes unless the user picks another folder.
  std::string downloadFolder;
  // The toolkit's own inspector keeps Ctrl+Shift+I (its debugging environment asks for it).
  bool toolkitInspectorKeys = false;
  // The title the tile's page gave itself ("" when none).
  std::function<std::string(const std::string& tileId)> pageTitle;
  // A dialog covers the tiles: their keys wait.
  std::function<bool()> dialogOpen;
};

// What the user does with the document a tile shows, besides reading it: the engine's
// inspector (F12, Ctrl+Shift+I), its source in a tile of its own (Ctrl+U), saving it (Ctrl+S)
// and opening a local file as a new tile (Ctrl+O).
class PageDocumentCommands {
 public:
  PageDocumentCommands(WebViewHost& host, TileManager& tiles, BrowserController& controller,
                       KeyboardHub& keyboard, PageFileDialogs& dialogs,
                       PageDocumentSettings settings);
  ~PageDocumentCommands();
  PageDocumentCommands(const PageDocumentCommands&) = delete;
  PageDocumentCommands& operator=(const PageDocumentCommands&) = delete;

  Task<void> showInspector();
  Task<void> showSource();
  Task<void> savePage();
  Task<void> openFile();

  // The name a saved page is offered under: its title made safe, as a web archive unless the
  // address names a file of another kind.
  static std::string suggestedSaveName(const std::string& title, const std::string& url);
  // Whether GTK's debugging flags (GTK_DEBUG, may be null) ask for its inspector.
  static bool toolkitInspectorAsked(const char* gtkDebug);
  // `path`, or the first "name (N).ext" beside it that does not exist.
  static std::string freePath(const std::string& path);

  bool handleKey(const KeyEvent& event);

 private:
  // The active tile when it shows a page (not an empty tile).
  TilePtr pageTile() const;

  WebViewHost& host_;
  TileManager& tiles_;
  BrowserController& controller_;
  KeyboardHub& keyboard_;
  PageFileDialogs& dialogs_;
  PageDocumentSettings settings_;
  std::optional<KeyboardHub::HandlerId> keyHandler_;
};

}  // namespace quill
