#pragma once

#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/channel/profile_id.h"
#include "base/utils/gobject_ptr.h"
#include "host/event_sender.h"
#include "host/host_log.h"

namespace quill {

// Where a tile opened for a link goes in the app's order of attention.
enum class LinkTilePlacement { foreground, background };

// Which tiles a tile's page may open, and which of its loads and downloads the user asked for:
// each user action (a press, a fresh key) opens at most one tile, a page's own script opens
// none, modified clicks and the context menu's entries open the link in a tile of its own, and
// a navigation the user or the app started accounts for one download.
class PageOpeningGate {
 public:
  using Profiles = std::vector<std::pair<ProfileId, std::string>>;

  // `profiles` (id, label) are those the context menu offers, as the app last named them.
  PageOpeningGate(std::string tileId, ProfileId profileId, const Profiles& profiles,
                  const HostLog& log, EventSender send);
  PageOpeningGate(const PageOpeningGate&) = delete;
  PageOpeningGate& operator=(const PageOpeningGate&) = delete;

  void pressed();
  // Whether the key is a fresh press of one that is no modifier: the user's action.
  bool keyPressed(guint keycode, bool modifier);
  void keyReleased(guint keycode) { keysDown_.erase(keycode); }
  // The app asked for the next navigation (typed address, back, reload), or not.
  void setAppNavigationPending(bool pending) { appNavigationPending_ = pending; }
  // Handles a navigation decision: true when it was a modified click on a link, which opens
  // the link in a tile of its own and is ignored here.
  bool navigationDecided(WebKitPolicyDecision* decision);
  bool navigationByUser() const { return navigationGesture_; }
  // The new page shows: what led to it cannot account for a download of its script.
  void committed() { navigationGesture_ = false; }
  // Whether the user's action led to the download that starts now; true once per action.
  bool takeDownloadGesture() { return std::exchange(navigationGesture_, false); }
  // The page's `window.open` and target="_blank" links.
  void create(WebKitNavigationAction* action);
  // The link entries name tiles, and offer each other profile.
  void contextMenu(WebKitContextMenu* menu, WebKitHitTestResult* hit);
  // A link the user asked to open in a tile of its own; without a profile: this tile's.
  void requestLinkTile(const std::string& url, LinkTilePlacement placement,
                       std::optional<ProfileId> profileId = std::nullopt);

 private:
  struct MenuLinkTarget;
  static void openLinkFromMenu(GSimpleAction*, GVariant*, gpointer data);
  // The address a page's navigation may open in a tile of its own; refusals are logged.
  std::optional<std::string> openingAllowed(WebKitNavigationAction* action);
  bool linkClicked(WebKitPolicyDecision* decision, WebKitNavigationAction* action);
  void addMenuEntry(WebKitContextMenu* menu, int& position, const std::string& url,
                    const std::string& label, std::optional<ProfileId> profileId);

  std::string tileId_;
  ProfileId profileId_;
  const Profiles& profiles_;
  const HostLog& log_;
  EventSender send_;
  // A press or key since the page last opened a tile: each user action opens at most one.
  bool userActionUnspent_ = false;
  // Keys held down: a repeat of one is not a new action.
  std::set<guint> keysDown_;
  bool appNavigationPending_ = false;
  // The navigation under way was started by the user's action; spent by a download.
  bool navigationGesture_ = false;
  // The actions of the context menu last shown.
  std::vector<GObjectPtr<GSimpleAction>> menuActions_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quill
