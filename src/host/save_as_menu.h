#pragma once

#include <webkit/webkit.h>

#include <memory>
#include <string>
#include <vector>

#include "base/utils/gobject_ptr.h"

namespace quill {

// The page menu's "Save Image As…" and "Download Linked File": the user's own choice, so the
// download they start is reported as theirs, with its place for them to choose, and never as a
// page's download that asks first.
class SaveAsMenu {
 public:
  explicit SaveAsMenu(WebKitWebView* view);
  SaveAsMenu(const SaveAsMenu&) = delete;
  SaveAsMenu& operator=(const SaveAsMenu&) = delete;

  // Puts the app's entries in place of the engine's own.
  void contextMenu(WebKitContextMenu* menu, WebKitHitTestResult* hit);
  // Whether the download of `url` now starting is one the menu asked for; asked once.
  bool takeSaveAs(const std::string& url);

  // Starts the download as the menu's entry does.
  void saveAs(const std::string& url);

 private:
  static void activated(GSimpleAction* action, GVariant*, gpointer data);
  void replace(WebKitContextMenu* menu, WebKitContextMenuAction stock, const char* uri);

  WebKitWebView* view_;
  std::vector<GObjectPtr<GSimpleAction>> actions_;
  // Downloads the menu started that the engine has not yet reported.
  std::vector<std::string> pending_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quill
