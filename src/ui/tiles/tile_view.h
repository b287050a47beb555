#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/stack.h>

#include <memory>
#include <optional>
#include <string>

#include "core/app/browser_app_state.h"
#include "ui/controls/key_tooltips.h"
#include "ui/downloads/download_question_bar.h"
#include "ui/tiles/address_entry.h"
#include "ui/tiles/blocking_shield_button.h"
#include "ui/tiles/bookmark_star_button.h"
#include "ui/tiles/connection_mark_button.h"
#include "ui/tiles/field_focus_watch.h"
#include "ui/tiles/find_bar.h"
#include "ui/tiles/page_identity.h"
#include "ui/tiles/private_profile_mark.h"
#include "ui/tiles/profile_menu_button.h"
#include "ui/tiles/reader_button.h"
#include "ui/tiles/tile_prompt_bar.h"
#include "ui/tiles/tile_sound_button.h"
#include "ui/tiles/tile_workspace_menu.h"
#include "views/platform_view_registry.h"

namespace quill {

// One tile on screen: its browser bar (drag handle, profile buttons, back, address field with
// history completion, Go/Stop/Refresh, close) and its content (web view, blank or error page).
// Lives as long as its tile id; `refresh` brings it up to date in place.
class TileView : public Gtk::Box {
 public:
  // The bar's own width (inside the tile's frame and its margins) from which it shows profile,
  // back and Go/Stop/Refresh buttons.
  static constexpr int kNarrowBarWidth = 480;
  // What a bar holds beside the profile buttons at its narrowest before their labels go whole.
  static constexpr int kBarWithoutProfiles = 560;

  TileView(BrowserAppState& app, PlatformViewRegistry& views, std::string tileId);
  ~TileView() override;

  const std::string& tileId() const { return tileId_; }
  void refresh();
  // Called once the tile has been allocated: the bar's layout follows the width the bar got.
  void followBarWidth();
  // Called once the tile has reached its place. With QUILL_LOG_LAYOUT set in the environment,
  // logs where the address field is in the window's surface, so that tests driving the program
  // from outside can click into it; each place is logged once.
  void logAddressFieldPlace();
  // Moves the keyboard focus into the page, when the tile shows one.
  void focusPage();
  // Keeps the keyboard in this tile when a question in it closes: its page, else what the tile
  // shows in its place (an error page's button), else its address field.
  void keepFocusInTile();

  // For tests.
  AddressEntry& addressEntry() { return entry_; }
  Gtk::Button& contextualButton() { return contextual_; }
  Gtk::Button& backButton() { return back_; }
  Gtk::Button& closeButton() { return close_; }
  PageIdentity& pageIdentity() { return identity_; }
  Gtk::Button& errorReloadButton() { return errorReload_; }
  Gtk::Button& acceptCertificateButton() { return acceptCertificate_; }
  ConnectionMarkButton& connectionMark() { return connectionMark_; }
  BlockingShieldButton& blockingShield() { return blockingShield_; }
  BookmarkStarButton& bookmarkStar() { return bookmarkStar_; }
  std::string visibleContent() const;
  // Whether the widget is (inside) this tile's embedded web content, which holds the focus
  // itself while its page is being made.
  bool holdsWebContent(const Gtk::Widget* widget) const;
  // Whether the widget is this tile's page or inside it: the embedded widget frames the page.
  bool holdsPage(const Gtk::Widget* widget) const;
  Gtk::Box& profileButtons() { return profileBox_; }
  PrivateProfileMark& privateMark() { return privateMark_; }
  ProfileMenuButton& profileMenu() { return profileMenu_; }
  // The address of the link under the pointer, at the bottom of the page.
  Gtk::Label& linkTarget() { return linkTarget_; }
  // Which site is in full screen and how to leave, over the page.
  Gtk::Label& fullScreenNotice() { return fullScreenNotice_; }
  Gtk::Widget& browserBar() { return bar_; }
  TilePromptBar& promptBar() { return prompt_; }
  TilePromptBar& hungPagePrompt() { return hungPrompt_; }
  Gtk::Label& notificationBadge() { return notificationBadge_; }
  Gtk::Label& dialogBadge() { return dialogBadge_; }
  DownloadQuestionBar& downloadQuestion() { return downloadQuestion_; }
  FindBar& findBar();
  Gtk::Button& zoomButton() { return zoom_; }
  TileSoundButton& soundButton() { return sound_; }
  ReaderButton& readerButton() { return reader_; }
  Gtk::ProgressBar& loadProgress() { return loadProgress_; }

 private:
  // Tab and Shift+Tab go round the tile: past the end of its page to its bar, past the start of
  // its bar to its page, never on to the next tile. A focus coming from outside enters as before.
  void buildFocusCycle();
  void focusChangedInWindow(Gtk::Window& window);
  bool isPagesHelper(Gtk::Widget* focus);

  // Hidden bars show in a tile while its address field has the focus.
  void refreshBarShown(const TileInfo& tile);
  int barRoom();
  TilePtr tile() const;
  void buildBar();
  void buildContent();
  void showPage(const char* name);
  Gtk::Widget& buildBlankPage();
  Gtk::Widget& buildErrorPage();
  void appendReportButton(Gtk::Box& page);
  void refreshUpdateLink();
  void refreshProfiles(const TileInfo& tile);
  void switchToNewPrivateProfile();
  void refreshContent(const TileInfo& tile);
  void refreshContextualButton();
  void refreshPermissionPrompt(const TileInfo& tile);
  void refreshHungPagePrompt();
  void refreshBookmarkStar(const TileInfo& tile);
  void refreshNotificationBadge();
  void refreshDialogBadge();
  void refreshPageTools(const TileInfo& tile);
  void refreshActivity();
  void applyFrameStyle(const TileInfo& tile);
  void refreshPageTexts();
  // The tile as a screen reader names it: its page and profile, and whether it is the active one.
  void refreshReaderName(const TileInfo& tile);
  void followMouseNavigationButtons();
  void buildFullScreenNotice();
  void refreshFullScreenNotice(bool pageFullScreen);
  void submit(const std::string& text);

  BrowserAppState& app_;
  PlatformViewRegistry& views_;
  std::string tileId_;

  Gtk::Box bar_{Gtk::Orientation::HORIZONTAL, 4};
  Gtk::Box dragHandle_;
  // After the grip it is attached to, so that it goes first.
  std::unique_ptr<TileWorkspaceMenu> workspaceMenu_;
  Gtk::Box profileBox_{Gtk::Orientation::HORIZONTAL, 4};
  Gtk::Button back_;
  ConnectionMarkButton connectionMark_;
  PrivateProfileMark privateMark_;
  ProfileMenuButton profileMenu_{[this] { switchToNewPrivateProfile(); }};
  BlockingShieldButton blockingShield_{[this] { app_.toggleSiteBlocking(tileId_); },
                                       [this] { app_.reloadWithoutBlocking(tileId_); }};
  PageIdentity identity_;
  BookmarkStarButton bookmarkStar_{
      {[this] { return app_.tileBookmarks().bookmarkPage(tileId_); },
       [this](std::string title, std::vector<std::string> tags, std::vector<std::string> folder) {
         app_.tileBookmarks().edit(tileId_, std::move(title), std::move(tags), std::move(folder));
       },
       [this] { app_.tileBookmarks().remove(tileId_); }}};
  AddressEntry entry_;
  Gtk::Button zoom_;
  Gtk::Button contextual_;
  Gtk::Button close_;
  TileSoundButton sound_{[this] { app_.tileActivity().toggleMuted(tileId_); }};
  ReaderButton reader_{[this] { app_.readerMode().toggle(tileId_); }};
  // The load's progress as a thin line along the top of the page.
  Gtk::ProgressBar loadProgress_;
  Gtk::Label notificationBadge_;
  // The page waits on a dialog it raised while the user was in another tile.
  Gtk::Label dialogBadge_;
  // A page that stopped answering: a question of its own, so that a site's question waits.
  TilePromptBar hungPrompt_;
  TilePromptBar prompt_;
  DownloadQuestionBar downloadQuestion_;
  // Built when find first opens: its search field asks the X server where the pointer is.
  std::unique_ptr<FindBar> findBar_;
  Gtk::Overlay contentOverlay_;
  Gtk::Stack content_;
  Gtk::Label linkTarget_;
  Gtk::Label fullScreenNotice_;
  std::string shownTitle_;
  std::string readerName_;
  // Focusable and empty, before the bar and after the page: reached only by Tab or Shift+Tab.
  Gtk::DrawingArea focusBeforeBar_;
  Gtk::DrawingArea focusAfterPage_;
  bool focusWasInside_ = false;
  sigc::connection windowFocus_;
  sigc::connection pendingFocusMove_;
  FieldFocusWatch fieldFocus_{[this] {
    if (const TilePtr current = tile()) refreshBarShown(*current);
  }};
  std::optional<bool> readerActive_;
  Gtk::Widget* webContent_ = nullptr;
  std::string webIdentity_;
  Gtk::Label errorMessage_;
  Gtk::Label errorUrl_;
  Gtk::Button errorReload_;
  // Only on the error page of a refused certificate, and only to a click: the page is the
  // app's own widgets, out of any page's reach.
  Gtk::Button acceptCertificate_;
  Gtk::Label activeProfileLabel_;
  Gtk::Box activeProfileSwatch_;
  Gtk::Button updateLink_;
  std::string profileClass_;
  std::string contextualIcon_;

  bool barWide_ = true;
  // The profile buttons show whole labels, not two letters.
  bool wholeProfileLabels_ = false;
  bool roomForTitle_ = true;
  sigc::connection pendingRefresh_;
  std::string loggedAddressFieldPlace_;
  std::string loggedProfilePlace_;
  std::string shownProfiles_;
  std::string contextualTooltip_;
  // After the buttons it names keys on: it goes first.
  KeyTooltips keyTooltips_{app_.keyboard()};
};

}  // namespace quill
