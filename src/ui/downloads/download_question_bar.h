#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <string>

#include "core/downloads/download_manager.h"

namespace quill {

// The question a tile asks before a download is saved, shown in the tile itself under its
// browser bar: the window and the other tiles go on as before, and the tile keeps its page.
class DownloadQuestionBar : public Gtk::Box {
 public:
  DownloadQuestionBar(DownloadManager& downloads, std::string tileId);
  ~DownloadQuestionBar() override;

  Gtk::Button& saveButton() { return save_; }
  Gtk::Button& refuseButton() { return refuse_; }
  std::string titleText() const { return title_.get_text(); }

 private:
  void sync();

  DownloadManager& downloads_;
  std::string tileId_;
  Gtk::Label title_;
  Gtk::Label detail_;
  Gtk::Button save_{"Save"};
  Gtk::Button refuse_{"Don\u2019t Save"};
  Observable::ListenerId listener_;
};

}  // namespace quill
