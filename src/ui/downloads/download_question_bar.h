#pragma once

#include <glib/gi18n.h>
#include <string>

#include "core/downloads/download_manager.h"
#include "ui/tiles/tile_prompt_bar.h"

namespace quill {

// The question a tile asks before a download is saved, shown in the tile itself under its
// browser bar: the window and the other tiles go on as before, and the tile keeps its page.
class DownloadQuestionBar : public TilePromptBar {
 public:
  DownloadQuestionBar(const EventLoop& loop, DownloadManager& downloads, std::string tileId);
  ~DownloadQuestionBar() override;

  Gtk::Button* saveButton() { return actionButton(_("Save")); }
  Gtk::Button* refuseButton() { return actionButton(_(kRefuse)); }
  std::string titleText() const { return messageText(); }

 private:
  static constexpr const char* kRefuse = N_("Don\u2019t Save");
  void sync();

  DownloadManager& downloads_;
  std::string tileId_;
  Observable::ListenerId listener_;
};

}  // namespace quill
