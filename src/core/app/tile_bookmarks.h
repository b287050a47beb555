#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/async/event_loop.h"
#include "core/app/tile_page_states.h"
#include "core/bookmarks/bookmark_store.h"
#include "core/hotkeys/keyboard_hub.h"
#include "core/tiles/tile_manager.h"

namespace quill {

// A tile's page as a bookmark of the tile's profile: whether it is one (the tile bar's star),
// keeping it (Ctrl+D, which then asks the star to open its editor) with the page's title, editing
// and removing it.
class TileBookmarks {
 public:
  struct Hooks {
    std::function<bool()> dialogOpen;
    // The tile the star should open its editor in changed.
    std::function<void()> changed;
    // A tile's star shows any profile's bookmark of its page.
    std::function<bool()> sharedAcrossProfiles = nullptr;
  };
  TileBookmarks(EventLoop& loop, BookmarkStore& store, const TileManager& tiles,
                const TilePageStates& pages, KeyboardHub& keyboard, Hooks hooks);
  TileBookmarks(const TileBookmarks&) = delete;
  TileBookmarks& operator=(const TileBookmarks&) = delete;
  ~TileBookmarks();
  void dispose();

  // Whether Ctrl+D asked the tile's star to open its editor; asked once, answered once.
  bool takeEditRequest(const std::string& tileId);

  // The tile's bookmark; nothing when its page is not bookmarked or the tile is blank.
  std::optional<Bookmark> bookmarkOf(const std::string& tileId) const;
  // Bookmarks the tile's page (a page already bookmarked stays as it is) and answers the
  // bookmark; nothing when the page cannot be kept (blank, or the bookmarks are full).
  std::optional<Bookmark> bookmarkPage(const std::string& tileId);
  // Changes the title, tags and folder of the tile's bookmark; false when there is none.
  bool edit(const std::string& tileId, std::string title, std::vector<std::string> tags,
            std::vector<std::string> folder);
  bool remove(const std::string& tileId);

  // "news, daily" as the tags it names.
  static std::vector<std::string> tagsFromText(std::string_view text);
  static std::string textOfTags(const std::vector<std::string>& tags);
  // "Work / Reading" as the folders it names.
  static std::vector<std::string> folderFromText(std::string_view text);
  static std::string textOfFolder(const std::vector<std::string>& folder);

 private:
  bool handleKey(const KeyEvent& event);

  EventLoop& loop_;
  BookmarkStore& store_;
  const TileManager& tiles_;
  const TilePageStates& pages_;
  KeyboardHub& keyboard_;
  Hooks hooks_;
  std::optional<KeyboardHub::HandlerId> keyHandler_;
  std::optional<std::string> editRequest_;
};

}  // namespace quill
