/*
 * Replaces WebKit's download entries in the page's context menu and remembers which downloads came
 * from them. contextMenu() swaps the entries through replace(); choosing one runs activated(),
 * then saveAs(), which notes the address and starts the download. takeSaveAs() later matches a
 * starting download against the noted addresses and forgets the match.
 */
#include "host/save_as_menu.h"

#include <glib/gi18n.h>
#include <algorithm>

#include "base/async/guarded_callback.h"

namespace quill {
namespace {

// A few at most: each needs a choice of the user's in the menu.
constexpr std::size_t kMaxPending = 8;

// Owned by the action and freed with it. An action can outlive the SaveAsMenu while a context menu
// still holds it, hence the weak pointer beside the raw one.
struct MenuTarget {
  SaveAsMenu* menu;
  std::weak_ptr<bool> menuAlive;
  std::string url;
};

}  // namespace

SaveAsMenu::SaveAsMenu(WebKitWebView* view) : view_(view) {}

void SaveAsMenu::contextMenu(WebKitContextMenu* menu, WebKitHitTestResult* hit) {
  // Drops the actions of the last menu; an image inside a link can add two below, numbered 0 and
  // 1.
  actions_.clear();
  if (!hit) return;
  if (webkit_hit_test_result_context_is_image(hit))
    replace(menu, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
            webkit_hit_test_result_get_image_uri(hit));
  if (webkit_hit_test_result_context_is_link(hit))
    replace(menu, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
            webkit_hit_test_result_get_link_uri(hit));
}

void SaveAsMenu::replace(WebKitContextMenu* menu, WebKitContextMenuAction stock, const char* uri) {
  if (!uri || !*uri) return;
  int index = 0;
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next, ++index) {
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    if (webkit_context_menu_item_get_stock_action(entry) != stock) continue;
    const std::string label = stock == WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK
                                  ? _("Save Image As…")
                                  : _("Save Link As…");
    const std::string name = "quill-save-as-" + std::to_string(actions_.size());
    GSimpleAction* action = g_simple_action_new(name.c_str(), nullptr);
    auto* target = new MenuTarget{this, alive_, uri};
    g_object_set_data_full(G_OBJECT(action), "quill-save-as-target", target,
                           [](gpointer data) { delete static_cast<MenuTarget*>(data); });
    connectGuarded<"Saving from the page's menu", &SaveAsMenu::activated>(action, "activate",
                                                                          target);
    actions_.emplace_back(action);
    // This changes the list being walked, so the loop must end here. `index` is still the removed
    // entry's place, and the new entry takes it.
    webkit_context_menu_remove(menu, entry);
    webkit_context_menu_insert(
        menu, webkit_context_menu_item_new_from_gaction(G_ACTION(action), label.c_str(), nullptr),
        index);
    return;
  }
}

void SaveAsMenu::activated(GSimpleAction*, GVariant*, gpointer data) {
  auto* target = static_cast<MenuTarget*>(data);
  if (target->menuAlive.expired()) return;
  target->menu->saveAs(target->url);
}

void SaveAsMenu::saveAs(const std::string& url) {
  // The ninth address pushes out the first, so downloads that are never reported cannot pile up.
  if (pending_.size() >= kMaxPending) pending_.erase(pending_.begin());
  pending_.push_back(url);
  // The engine reports the download to its network session, which the download handler
  // watches; the reference it hands back is not needed.
  GObjectPtr<WebKitDownload> download(webkit_web_view_download_uri(view_, url.c_str()));
}

bool SaveAsMenu::takeSaveAs(const std::string& url) {
  const auto found = std::find(pending_.begin(), pending_.end(), url);
  if (found == pending_.end()) return false;
  // Erases one match, so two saves of the same address are each taken once.
  pending_.erase(found);
  return true;
}

}  // namespace quill
