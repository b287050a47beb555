#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/windowcontrols.h>
#include <gtkmm/windowhandle.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/app/browser_app_state.h"
#include "core/bookmarks/bookmark_transfer.h"
#include "core/browser/default_browser.h"
#include "ui/app/tile_area.h"
#include "ui/app/workspace_strip.h"
#include "ui/controls/closed_workspace_toast.h"
#include "ui/controls/eviction_toast.h"
#include "ui/controls/key_tooltips.h"
#include "ui/controls/refused_openings_toast.h"
#include "ui/controls/save_notice_bar.h"
#include "ui/downloads/downloads_button.h"
#include "ui/modals/help_content.h"
#include "ui/modals/history_view.h"
#include "ui/modals/page_switcher_view.h"
#include "ui/theme/app_theme.h"
#include "views/platform_view_registry.h"

namespace quill {

// The window's content: the top bar, the tile area, the button that brings hidden bars back, the
// eviction notice, and the help dialog layer. Changes of the coordinator and its managers are
// applied once per frame.
class MainScreen : public Gtk::Overlay {
 public:
  MainScreen(BrowserAppState& app, PlatformViewRegistry& views);
  ~MainScreen() override;

  // The screen's side of the coordinator's hooks.
  ScreenHooks hooks();
  void openHelpDialog();
  void openSettingsDialog();
  // The search over every open page of every workspace.
  void openPageSwitcher();
  // The visits of the active tile's profile, by day.
  void openHistoryView();
  // The settings then offer to make this program the desktop's default browser.
  void setDefaultBrowser(DefaultBrowser* browser) { defaultBrowser_ = browser; }
  // The settings then offer importing and exporting bookmarks.
  void setBookmarkTransfer(BookmarkTransfer* transfer) { bookmarkTransfer_ = transfer; }
  // Closes the dialog on top.
  void closeDialog();
  TileArea& tileArea() { return tileArea_; }
  WorkspaceStrip& workspaceStrip() { return workspaceStrip_; }
  Gtk::Widget& topBar() { return topBarHandle_; }
  Gtk::Button& showBarsButton() { return showBars_; }
  // The window's buttons in the top bar.
  std::vector<Gtk::WindowControls*> windowControls() { return {&startControls_, &endControls_}; }
  Gtk::Label& fullScreenNotice() { return fullScreenNotice_; }
  Gtk::Label& layoutNotice() { return layoutNotice_; }
  Gtk::Button& changeLayoutButton() { return layoutButton_; }
  Gtk::Button& updateButton() { return updateButton_; }
  DownloadsButton& downloadsButton() { return downloadsButton_; }
  EvictionToast& evictionToast() { return *toast_; }
  ClosedWorkspaceToast& closedWorkspaceToast() { return *closedWorkspaceToast_; }
  RefusedOpeningsToast& refusedOpeningsToast() { return *refusedOpenings_; }
  SaveNoticeBar& saveNotice() { return saveNotice_; }
  PageSwitcherView* pageSwitcherView() { return switcherView_; }
  HistoryView* historyView() { return historyView_; }
  bool dialogOpen() const { return !dialogs_.empty(); }
  std::size_t dialogCount() const { return dialogs_.size(); }
  // The box of the dialog on top.
  Gtk::Widget* dialog() { return dialogs_.empty() ? nullptr : dialogs_.back().box; }
  // How often the screen has been brought up to date: tests wait for the next time.
  int rebuildCount() const { return rebuildCount_; }

 private:
  void buildTopBar();
  void buildHiddenStrip();
  void buildFullScreenNotice();
  // In the strip beside the window's buttons while there is one, else over the page's corner.
  void placeShowBarsButton(bool inStrip);
  void scheduleRebuild();
  void rebuild();
  void runAfterFrame(std::function<void()> action);
  void runActions(const std::vector<std::function<void()>>& actions);
  void handleTopBarDoubleTap();
  // Shows the box over a dark layer; Escape or a click on the layer closes it.
  void presentDialog(Gtk::Widget& box, std::function<void()> onClosed);

  BrowserAppState& app_;
  DefaultBrowser* defaultBrowser_ = nullptr;
  BookmarkTransfer* bookmarkTransfer_ = nullptr;
  PlatformViewRegistry& views_;
  AppTheme theme_;
  Gtk::Box column_{Gtk::Orientation::VERTICAL};
  Gtk::WindowHandle topBarHandle_;
  Gtk::Box topBar_{Gtk::Orientation::HORIZONTAL, 4};
  Gtk::Box leadingGap_;
  Gtk::WindowControls startControls_{Gtk::PackType::START};
  Gtk::WindowControls endControls_{Gtk::PackType::END};
  Gtk::WindowHandle hiddenStrip_;
  Gtk::Box hiddenStripBox_{Gtk::Orientation::HORIZONTAL, 4};
  // Between the strip's window buttons: the start ones would be under it otherwise.
  Gtk::Box showBarsSlot_;
  Gtk::Label fullScreenNotice_;
  Gtk::Label layoutNotice_;
  Gtk::Button newTileButton_, updateButton_, layoutButton_, hideBarsButton_, settingsButton_,
      helpButton_;
  Gtk::Button showBars_;
  DownloadsButton downloadsButton_;
  WorkspaceStrip workspaceStrip_;
  TileArea tileArea_;
  SaveNoticeBar saveNotice_;
  std::unique_ptr<EvictionToast> toast_;
  std::unique_ptr<ClosedWorkspaceToast> closedWorkspaceToast_;
  std::unique_ptr<RefusedOpeningsToast> refusedOpenings_;
  struct OpenDialog {
    Gtk::Widget* layer;
    Gtk::Widget* box;
    std::function<void()> onClosed;
  };
  // Bottom to top: the help dialog may open over the settings dialog.
  std::vector<OpenDialog> dialogs_;
  // The help dialog's content while it is open.
  HelpContent* helpContent_ = nullptr;
  // The page switcher while it is open.
  PageSwitcherView* switcherView_ = nullptr;
  HistoryView* historyView_ = nullptr;
  std::vector<std::pair<Observable*, Observable::ListenerId>> listeners_;
  std::vector<std::function<void()>> afterFrame_;
  guint rebuildTick_ = 0;
  int rebuildCount_ = 0;
  // After the buttons it names keys on: it goes first.
  std::unique_ptr<KeyTooltips> keyTooltips_;
};

}  // namespace quill
