#pragma once

#include <glib/gi18n.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/overlay.h>
#include <gtkmm/popover.h>
#include <gtkmm/progressbar.h>

#include <map>
#include <string>
#include <vector>

#include "core/app/browser_app_state.h"

namespace quill {

class DownloadRow;

// The top bar's downloads button, shown once there is a download: its popover lists each with
// its name, profile colour and progress, and what can be done with it.
class DownloadsButton : public Gtk::MenuButton {
 public:
  explicit DownloadsButton(BrowserAppState& app);
  ~DownloadsButton() override;

  // For tests and screenshots.
  Gtk::Popover& listPopover() { return popover_; }
  // The download's row, once the list has made it.
  DownloadRow* row(const std::string& id);
  Gtk::Button& clearButton() { return clear_; }
  // The overall progress under the icon, while downloads run.
  Gtk::ProgressBar& progressBar() { return progress_; }
  // The sign of a download that has just finished.
  Gtk::Widget& finishedSign() { return finishedSign_; }

 private:
  void sync();
  void showProgress();
  // The rows of the first `rowLimit_` downloads, in the list's order; a row lives as long as
  // its download is among them.
  void placeRows(const std::vector<DownloadRecord>& records);
  void startRows();
  bool addRowBatch();

  BrowserAppState& app_;
  Gtk::Popover popover_;
  Gtk::Overlay face_;
  Gtk::Image icon_;
  Gtk::ProgressBar progress_;
  Gtk::Box finishedSign_;
  std::string tooltip_;
  Observable::ListenerId progressListener_;
  Gtk::Box list_{Gtk::Orientation::VERTICAL, 2};
  Gtk::Button clear_{_("Clear")};
  std::map<std::string, DownloadRow*> rows_;
  // The list can hold a few hundred downloads: no row is made before it is first shown, then a
  // screenful at once and the rest a batch per loop turn.
  std::size_t rowLimit_ = 0;
  sigc::connection rowBatches_;
  sigc::connection windowActive_;
  Observable::ListenerId listener_;
};

// One download in the list, brought up to date in place.
class DownloadRow : public Gtk::Box {
 public:
  DownloadRow(BrowserAppState& app, const std::string& id);
  void update(const DownloadRecord& record);

  std::string nameText() const;
  std::string statusText() const;
  // The buttons that apply to the download's state are visible.
  Gtk::Button& cancelButton() { return cancel_; }
  Gtk::Button& retryButton() { return retry_; }
  Gtk::Button& openButton() { return open_; }
  Gtk::Button& showButton() { return show_; }

 private:
  BrowserAppState& app_;
  std::string id_;
  Gtk::Box swatch_;
  std::string profileClass_;
  std::string tooltip_;
  Gtk::Label name_;
  Gtk::Label status_;
  Gtk::Box progress_;
  Gtk::Button cancel_, retry_, open_, show_;
};

}  // namespace quill
