#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/app/address_field_model.h"
#include "core/app/tile_record.h"
#include "core/tiles/tile_manager.h"

namespace quill {

// What a tile's address field shows for its URL: nothing for a blank tile, and only the
// beginning of a very long address.
std::string shownUrlOf(const std::string& url);

// The page state of every open tile (address field, displayed URL, loading, failure, title,
// hovered link), following the tile list: a record opens and closes with its tile, and a field
// the user has not typed over shows its tile's address.
class TilePageStates {
 public:
  // `tileOpened` hears each tile whose record has just been made; `changed` each change the
  // screen shows.
  TilePageStates(TileManager& tiles, std::function<void(const std::string& tileId)> tileOpened,
                 std::function<void()> changed);
  TilePageStates(const TilePageStates&) = delete;
  TilePageStates& operator=(const TilePageStates&) = delete;

  // Called on every change of the tile list, before its other listeners.
  void followTiles();
  void dispose();

  TileRecord* find(const std::string& tileId);
  const TileRecord* find(const std::string& tileId) const;

  std::shared_ptr<AddressFieldModel> addressField(const std::string& tileId) const;
  bool isLoading(const std::string& tileId) const;
  std::optional<NavigationFailure> navigationFailure(const std::string& tileId) const;
  std::string displayedUrl(const std::string& tileId) const;
  std::string pageTitle(const std::string& tileId) const;
  // Base64 PNG; empty when the page has no icon.
  std::string favicon(const std::string& tileId) const;
  std::string hoveredLink(const std::string& tileId) const;
  // The typed address the tile is loading; empty when none.
  std::string loadingUrl(const std::string& tileId) const;

  // The active tile's page title followed by the application's name.
  std::string windowTitle() const;

  bool anAddressFieldHasTheFocus() const;
  void unfocusAllFields();
  // The focus went elsewhere: text typed but not submitted gives way to the tile's address.
  void addressFieldLeft(const std::string& tileId);

  void titleChanged(const std::string& tileId, const std::string& title);
  void faviconChanged(const std::string& tileId, const std::string& pngBase64);
  void linkHovered(const std::string& tileId, const std::string& link);
  void connectionReported(const ConnectionSecurityReport& report);
  // None until the host reports the tile's page.
  std::optional<ConnectionSecurityReport> connection(const std::string& tileId) const;

 private:
  void setShownText(const std::string& tileId, std::string TileRecord::*text, std::string value);

  TileManager& tiles_;
  std::function<void(const std::string&)> tileOpened_;
  std::function<void()> changed_;
  // One record per open tile, by tile id.
  std::map<std::string, TileRecord> records_;
};

}  // namespace quill
