/*
 * Keeps one record per tile in records_ and lets the rest of the program read and update it by
 * tile id. followTiles compares the manager's list with the records: it drops those of closed
 * tiles, makes those of new ones and carries each tile's URL into its address field. The host's
 * reports of titles, icons, hovered links and connections go into the same records, and changed_
 * runs only when a stored value really differs. Reads go through find, so an unknown or closed
 * tile gives an empty value rather than an error.
 */
#include "core/app/tile_page_states.h"

#include <algorithm>
#include <set>

#include "base/utils/text.h"
#include "base/utils/url_utils.h"
#include "core/app/page_texts.h"
#include "core/tiles/tile_info.h"

namespace quill {
namespace {

// Laying out megabytes of text would freeze the window.
constexpr std::size_t kMaxShownUrlBytes = 32 * 1024;

}  // namespace

// The user info is taken out before the cut, so the size limit applies to the text that is really
// shown. An address of 40,000 bytes is shown with at most 32 * 1024 = 32,768 of them.
std::string shownUrlOf(const std::string& url) {
  return isBlankTileUrl(url) ? "" : truncatedUtf8(withoutUserInfo(url), kMaxShownUrlBytes);
}

// No records exist until the first followTiles, so tiles open at construction are unknown to find
// until then.
TilePageStates::TilePageStates(TileManager& tiles,
                               std::function<void(const std::string& tileId)> tileOpened,
                               std::function<void()> changed)
    : tiles_(tiles), tileOpened_(std::move(tileOpened)), changed_(std::move(changed)) {}

// Closed tiles go first, then each tile in the list gets a new record or has its old one brought
// up to date. A field changes only if its text still equals displayedUrl, which is how an
// untouched field is told from one typed over.
void TilePageStates::followTiles() {
  const std::vector<TilePtr> tiles = tiles_.allTiles();
  std::set<std::string> open;
  for (const TilePtr& tile : tiles) open.insert(tile->tileId);
  std::erase_if(records_, [&](const auto& entry) {
    if (open.count(entry.first)) return false;
    // The field is shared, so whoever else holds it keeps it alive after the record has gone; it
    // must not keep the focus then.
    entry.second.addressField->unfocus();
    return true;
  });
  std::optional<std::string> opened;
  for (const TilePtr& tile : tiles) {
    const std::string shown = shownUrlOf(tile->url);
    auto it = records_.find(tile->tileId);
    if (it == records_.end()) {
      TileRecord record;
      record.addressField = std::make_shared<AddressFieldModel>(shown);
      // Field and displayedUrl start out equal, which marks the field as not typed over.
      record.displayedUrl = shown;
      records_.emplace(tile->tileId, std::move(record));
      opened = tile->tileId;
      continue;
    }
    TileRecord& record = it->second;
    // Skips displayedUrl as well as the field: if only one of them moved, the field would later
    // pass for typed over.
    if (record.fieldAwaitsCommit) continue;
    // A field the user typed over keeps its text.
    const auto& field = record.addressField;
    if (field->text() == record.displayedUrl && field->text() != shown) field->setText(shown);
    // Moves on even when the field keeps typed text. With A displayed and "cats" typed, a move of
    // the tile to B leaves "cats" in the field but sets displayedUrl to B, so addressFieldLeft
    // later restores B, not A.
    record.displayedUrl = shown;
  }
  // Called after the loop, when every tile in the list has its record, so the listener can look up
  // any of them.
  if (opened && tileOpened_) tileOpened_(*opened);
}

void TilePageStates::dispose() {
  records_.clear();
}

// The map does not move its entries when others are added, so the pointer holds until followTiles
// drops this tile or dispose clears the records. Do not keep it across either.
TileRecord* TilePageStates::find(const std::string& tileId) {
  auto it = records_.find(tileId);
  return it == records_.end() ? nullptr : &it->second;
}

const TileRecord* TilePageStates::find(const std::string& tileId) const {
  auto it = records_.find(tileId);
  return it == records_.end() ? nullptr : &it->second;
}

std::shared_ptr<AddressFieldModel> TilePageStates::addressField(const std::string& tileId) const {
  const TileRecord* record = find(tileId);
  return record ? record->addressField : nullptr;
}

bool TilePageStates::isLoading(const std::string& tileId) const {
  const TileRecord* record = find(tileId);
  return record && record->loading;
}

std::optional<NavigationFailure> TilePageStates::navigationFailure(
    const std::string& tileId) const {
  const TileRecord* record = find(tileId);
  return record ? record->failure : std::nullopt;
}

std::string TilePageStates::displayedUrl(const std::string& tileId) const {
  const TileRecord* record = find(tileId);
  return record ? record->displayedUrl : std::string();
}

std::string TilePageStates::pageTitle(const std::string& tileId) const {
  const TileRecord* record = find(tileId);
  return record ? record->pageTitle : std::string();
}

std::string TilePageStates::favicon(const std::string& tileId) const {
  const TileRecord* record = find(tileId);
  return record ? record->favicon : std::string();
}

std::string TilePageStates::loadingUrl(const std::string& tileId) const {
  const TileRecord* record = find(tileId);
  return record ? record->loadingUrl : std::string();
}

std::string TilePageStates::hoveredLink(const std::string& tileId) const {
  const TileRecord* record = find(tileId);
  return record ? record->hoveredLink : std::string();
}

// The title comes from the record but the URL from the tile itself, so a page without a title
// still leaves PageTexts something to work with.
std::string TilePageStates::windowTitle() const {
  const TilePtr active = tiles_.activeTile();
  if (!active || active->tileId.empty()) return kApplicationName;
  return PageTexts::windowTitle(pageTitle(active->tileId), active->url);
}

bool TilePageStates::anAddressFieldHasTheFocus() const {
  return std::any_of(records_.begin(), records_.end(),
                     [](const auto& entry) { return entry.second.addressField->hasFocus(); });
}

void TilePageStates::unfocusAllFields() {
  for (const auto& [id, record] : records_) record.addressField->unfocus();
}

void TilePageStates::addressFieldLeft(const std::string& tileId) {
  TileRecord* record = find(tileId);
  if (record && record->addressField->text() != record->displayedUrl)
    record->addressField->setText(record->displayedUrl);
}

// Cleaned before it is compared, so two raw titles that clean to the same text cause no second
// notification.
void TilePageStates::titleChanged(const std::string& tileId, const std::string& title) {
  setShownText(tileId, &TileRecord::pageTitle, PageTexts::cleanTitle(title));
}

void TilePageStates::faviconChanged(const std::string& tileId, const std::string& pngBase64) {
  TileRecord* record = find(tileId);
  if (!record || record->favicon == pngBase64) return;
  record->favicon = pngBase64;
  if (changed_) changed_();
}

void TilePageStates::linkHovered(const std::string& tileId, const std::string& link) {
  setShownText(tileId, &TileRecord::hoveredLink, PageTexts::linkTarget(link));
}

// An empty connection equals no report, so the first report for a tile is always stored and
// announced.
void TilePageStates::connectionReported(const ConnectionSecurityReport& report) {
  TileRecord* record = find(report.tileId);
  if (!record || record->connection == report) return;
  record->connection = report;
  if (changed_) changed_();
}

std::optional<ConnectionSecurityReport> TilePageStates::connection(
    const std::string& tileId) const {
  const TileRecord* record = find(tileId);
  return record ? record->connection : std::nullopt;
}

// The member pointer picks which string of the record to set, so titles and hovered links share
// one rule: unknown tiles are ignored and an unchanged value does not call changed_.
void TilePageStates::setShownText(const std::string& tileId, std::string TileRecord::*text,
                                  std::string value) {
  TileRecord* record = find(tileId);
  if (!record || record->*text == value) return;
  record->*text = std::move(value);
  if (changed_) changed_();
}

}  // namespace quill
