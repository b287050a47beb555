#include "host/page_opening_gate.h"

#include <glib/gi18n.h>

#include "base/channel/webview_events.h"
#include "base/utils/text_with.h"

#include "base/async/guarded_callback.h"
#include "base/utils/url_utils.h"

namespace quill {

// What a context-menu entry opens; owned by its action, so it lives as long as the menu.
struct PageOpeningGate::MenuLinkTarget {
  PageOpeningGate* gate;
  std::weak_ptr<bool> gateAlive;
  std::string url;
  std::optional<ProfileId> profileId;
};

PageOpeningGate::PageOpeningGate(std::string tileId, ProfileId profileId, const Profiles& profiles,
                                 const HostLog& log, EventSender send)
    : tileId_(std::move(tileId)),
      profileId_(profileId),
      profiles_(profiles),
      log_(log),
      send_(std::move(send)) {}

void PageOpeningGate::pressed() {
  userActionUnspent_ = true;
  keysDown_.clear();  // releases may have gone elsewhere while the view had no focus
}

// A fresh press of a key that is not a modifier is an action; its repeats are not, or a held
// key would let a page open a tile for each.
bool PageOpeningGate::keyPressed(guint keycode, bool modifier) {
  if (!keysDown_.insert(keycode).second || modifier) return false;
  userActionUnspent_ = true;
  return true;
}

bool PageOpeningGate::navigationDecided(WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (linkClicked(decision, action)) return true;
  navigationGesture_ = webkit_navigation_action_is_user_gesture(action) ||
                       std::exchange(appNavigationPending_, false);
  return false;
}

// Middle click, Control+click and Shift+click on a link open it in a tile of its own (Shift
// makes that tile active) instead of here; it counts as the click's one opening.
bool PageOpeningGate::linkClicked(WebKitPolicyDecision* decision, WebKitNavigationAction* action) {
  if (!action ||
      webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED)
    return false;
  const guint button = webkit_navigation_action_get_mouse_button(action);
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  const bool control = (modifiers & GDK_CONTROL_MASK) != 0;
  const bool shift = (modifiers & GDK_SHIFT_MASK) != 0;
  const bool middle = button == GDK_BUTTON_MIDDLE;
  if (!middle && !(button == GDK_BUTTON_PRIMARY && (control || shift))) return false;
  webkit_policy_decision_ignore(decision);
  if (const std::optional<std::string> url = openingAllowed(action))
    requestLinkTile(*url, shift ? LinkTilePlacement::foreground : LinkTilePlacement::background);
  return true;
}

void PageOpeningGate::create(WebKitNavigationAction* action) {
  if (const std::optional<std::string> url = openingAllowed(action))
    requestLinkTile(*url, LinkTilePlacement::foreground);
}

// Only a user's action opens a tile, and only one (a page cannot flood the layout), and only a
// web page.
std::optional<std::string> PageOpeningGate::openingAllowed(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  std::string url = uri ? uri : "";
  const bool byUserAction =
      webkit_navigation_action_is_user_gesture(action) && std::exchange(userActionUnspent_, false);
  if (!byUserAction) {
    log_.write("Refused a new tile from %s: not opened by a user action", tileId_.c_str());
    return std::nullopt;
  }
  // The app holds every new tile to the same rule when the request arrives; refusing here too
  // is the defence in depth, so that a refused address never leaves the host.
  if (!isOpenableByPage(url)) {
    log_.write("Refused a new tile from %s: a page may open only web pages there", tileId_.c_str());
    return std::nullopt;
  }
  if (tileId_.empty()) return std::nullopt;
  return url;
}

void PageOpeningGate::contextMenu(WebKitContextMenu* menu, WebKitHitTestResult* hit) {
  menuActions_.clear();
  if (!hit || !webkit_hit_test_result_context_is_link(hit)) return;
  const char* uri = webkit_hit_test_result_get_link_uri(hit);
  const std::string url = uri ? uri : "";
  int position = -1;
  int index = 0;
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next, ++index) {
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    if (webkit_context_menu_item_get_stock_action(entry) ==
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW) {
      webkit_context_menu_remove(menu, entry);
      position = index;
      break;
    }
  }
  // The rule of openingAllowed, for entries that would only be refused.
  if (!isOpenableByPage(url)) return;
  addMenuEntry(menu, position, url, _("Open Link in New Tile"), std::nullopt);
  for (const auto& [profileId, label] : profiles_) {
    if (profileId != profileId_)
      addMenuEntry(menu, position, url, textWith(_("Open Link in Profile %s"), label), profileId);
  }
}

void PageOpeningGate::addMenuEntry(WebKitContextMenu* menu, int& position, const std::string& url,
                                   const std::string& label, std::optional<ProfileId> profileId) {
  // Names are unique within the menu: its action group holds them by name.
  const std::string name = "quill-open-link-" + std::to_string(menuActions_.size());
  GSimpleAction* action = g_simple_action_new(name.c_str(), nullptr);
  auto* target = new MenuLinkTarget{this, alive_, url, profileId};
  g_object_set_data_full(G_OBJECT(action), "quill-link-target", target,
                         [](gpointer data) { delete static_cast<MenuLinkTarget*>(data); });
  connectGuarded<"Opening a link from the menu", &openLinkFromMenu>(action, "activate", target);
  menuActions_.emplace_back(action);
  webkit_context_menu_insert(
      menu, webkit_context_menu_item_new_from_gaction(G_ACTION(action), label.c_str(), nullptr),
      position);
  if (position >= 0) ++position;
}

void PageOpeningGate::openLinkFromMenu(GSimpleAction*, GVariant*, gpointer data) {
  auto* target = static_cast<MenuLinkTarget*>(data);
  if (target->gateAlive.expired()) return;
  // Choosing the entry is the user's action: the menu cannot be opened or chosen by a page.
  target->gate->requestLinkTile(target->url, LinkTilePlacement::background, target->profileId);
}

void PageOpeningGate::requestLinkTile(const std::string& url, LinkTilePlacement placement,
                                      std::optional<ProfileId> profileId) {
  if (tileId_.empty()) return;
  const bool background = placement == LinkTilePlacement::background;
  log_.write("newTileRequest from %s url=%s%s", tileId_.c_str(), url.c_str(),
             background ? " (background)" : "");
  send_(NewTileRequest::kEvent, NewTileRequest{tileId_, url, background, profileId}.encode());
}

}  // namespace quill
