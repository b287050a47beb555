#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/channel/webview_events.h"
#include "core/app/address_field_model.h"

namespace quill {

// A tile's last failed navigation, shown instead of its page.
struct NavigationFailure {
  std::string message;
  std::string url;
  // The page's certificate was refused: the user may accept it.
  bool certificateRefused = false;
  bool operator==(const NavigationFailure&) const = default;
};

// Where the keyboard focus goes in a tile made active by the keyboard.
enum class FocusWish { page, addressField };

// What the coordinator keeps for one open tile, from its opening to its closing.
struct TileRecord {
  std::shared_ptr<AddressFieldModel> addressField;
  // The address last put into the field; a field whose text differs was typed over.
  std::string displayedUrl;
  bool loading = false;
  std::optional<NavigationFailure> failure;
  // The user's last submission from the field, for the fall-back to a search.
  std::string submittedInput;
  std::string submittedUrl;
  bool searchFallbackUsed = false;
  // The fall-back's search is under way: the field keeps the submitted address until the
  // search commits, however the tile's URL changes meanwhile.
  bool fieldAwaitsCommit = false;
  // The typed address the tile is loading, shown as such while the field keeps showing the
  // page the tile displays; empty when none is under way.
  std::string loadingUrl;
  // The page's title, cleaned; empty until the page names one.
  std::string pageTitle;
  // The page's icon, base64 PNG as the host sent it; empty when it has none.
  std::string favicon;
  // The address of the link under the pointer, cleaned; empty when there is none.
  std::string hoveredLink;
  // How the tile's page came, as the host last reported it.
  std::optional<ConnectionSecurityReport> connection;
};

}  // namespace quill
