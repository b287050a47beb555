#include "core/app/tile_navigation.h"

#include "core/config/profile_display.h"
#include "core/config/profile_route_text.h"

#include "base/async/run_without_waiting.h"
#include "base/channel/navigation_error_codes.h"
#include "base/utils/debug_log.h"
#include "base/utils/text.h"
#include "base/utils/url_utils.h"
#include "core/tiles/tile_info.h"

namespace quill {

const std::string& addressOf(const NavigationError& error) {
  return error.failingUrl.empty() ? error.url : error.failingUrl;
}

TileNavigation::TileNavigation(
    const AppConfig& config, TileManager& tiles, BrowserController& controller,
    TilePageStates& pages, FocusPolicy& focus, TileStateKeeper& tileStates,
    std::function<void(const std::string& url, std::int64_t profileId)> recordVisit,
    std::function<void()> changed)
    : config_(config),
      tiles_(tiles),
      controller_(controller),
      pages_(pages),
      focus_(focus),
      tileStates_(tileStates),
      recordVisit_(std::move(recordVisit)),
      changed_(std::move(changed)) {}

void TileNavigation::submitUrl(const TileInfo& tile, const std::string& text) {
  const std::string trimmed(trimWhitespace(text));
  if (trimmed.empty()) return;
  const bool isAddress = classifyInput(trimmed).isUrl;
  TileRecord* record = pages_.find(tile.tileId);
  if (!record) return;
  const std::string target =
      isAddress ? normalizeUrl(trimmed) : buildSearchUrl(trimmed, config_.search.url);
  record->submittedInput = trimmed;
  record->submittedUrl = target;
  record->searchFallbackUsed = !isAddress;
  // Until the page commits, the tile still displays the old one: a page that never lets go
  // (a dialog loop) must not show under the typed address.
  record->fieldAwaitsCommit = true;
  record->loadingUrl = shownUrlOf(target);
  const std::shared_ptr<AddressFieldModel> field = record->addressField;
  const std::string displayed = record->displayedUrl;
  runWithoutWaiting(controller_.openUrl(target, tile.tileId), "Opening the typed address");
  field->setText(displayed);
  field->unfocus();
  focus_.fulfilFocusWishAfterFrame(tile.tileId);
}

void TileNavigation::handleNavigationEvent(const NavigationEvent& event) {
  using enum NavigationState;
  const auto& [tileId, url, state, status] = event;
  std::string line = "Navigation event: " + std::string(nameOf(state));
  if (!url.empty()) line += " " + redactUrlPassword(url);
  if (status) line += " status=" + std::to_string(*status);
  debugLog(line);

  TileRecord* record = pages_.find(tileId);
  if (!record) return;
  bool changed = false;
  // download: the page's navigation became a download, and the page stays as it was.
  if (state == request || state == provisional || state == finish || state == download) {
    record->loading = state == request || state == provisional;
    changed = true;
  }
  if (state == request || state == provisional || state == finish || state == commit ||
      state == download) {
    changed = changed || record->failure.has_value();
    record->failure.reset();
  }
  // The tile stays on the page it showed: a restore must not download the file again.
  if (state == download) tiles_.updateTileUrl(tileId, url.empty() ? kBlankUrl : url);
  if (changed && changed_) changed_();
  // The screen's rebuild may have closed tiles.
  record = pages_.find(tileId);
  if (!record || url.empty()) return;
  if (state != commit && state != finish && state != urlChanged) return;
  // The engine names the address it is loading before anything of it is shown.
  if (state == urlChanged && record->fieldAwaitsCommit) return;

  const std::string shown = shownUrlOf(url);
  if (shown.empty() && !record->submittedUrl.empty()) return;
  const std::shared_ptr<AddressFieldModel> field = record->addressField;
  // The tile list's listeners may run here; the record is looked up again after.
  tiles_.updateTileUrl(tileId, url);
  if (TileRecord* current = pages_.find(tileId)) {
    current->displayedUrl = shown;
    current->fieldAwaitsCommit = false;
    current->loadingUrl.clear();
  }
  if (field->text() != shown) field->setText(shown);
  if (state == finish || state == urlChanged) tileStates_.pageChanged(tileId);
  if (state == finish && !shown.empty() && !isSearchUrl(url, config_.search.url)) {
    if (const TilePtr tile = tiles_.findTile(tileId)) recordVisit_(url, tile->profileId);
  }
}

void TileNavigation::handleNavigationError(const NavigationError& error) {
  const std::string& url = addressOf(error);
  const std::string& message = error.message;
  const std::string description = url.empty() ? message : message + " (" + url + ")";
  if (trimWhitespace(description).empty()) return;
  debugLog("Navigation error: " +
           (url.empty() ? message : message + " (" + redactUrlPassword(url) + ")"));
  // A late error for a tile that has closed meanwhile has nothing left to show it on.
  TileRecord* record = pages_.find(error.tileId);
  if (!record) return;

  const bool certificateRefused = error.domain == kUrlErrorDomain && error.code &&
                                  (*error.code == url_error::kCertificateUntrusted ||
                                   *error.code == url_error::kCertificateExpired ||
                                   *error.code == url_error::kCertificateNotYetValid);
  std::string shown(trimWhitespace(message));
  if (!certificateRefused) {
    const TilePtr tile = tiles_.findTile(error.tileId);
    const ProfileConfig* profile = tile ? findProfile(config_.profiles, tile->profileId) : nullptr;
    if (const std::string note = profile ? routeFailureNote(*profile) : ""; !note.empty())
      shown += "\n" + note;
  }
  record->failure = NavigationFailure{std::move(shown), url, certificateRefused};
  // An error ends the load, so the bar offers Refresh again; only the time-out notice does not.
  const bool loadGoesOn = error.domain == kUrlErrorDomain && error.code == url_error::kTimedOut &&
                          message == kNavigationTimedOutMessage;
  if (!loadGoesOn) {
    record->loading = false;
    // No commit is coming: the field follows the tile's address again.
    record->fieldAwaitsCommit = false;
    showFailedAddress(*record, error);
  }
  if (changed_) changed_();
  searchInsteadIfNoHost(error);
}

// The tile shows its error page for the typed address, which the field then shows to be
// corrected; a cancelled load leaves the old page, and the field with it.
void TileNavigation::showFailedAddress(TileRecord& record, const NavigationError& error) {
  const std::string failed = std::exchange(record.loadingUrl, std::string());
  if (failed.empty()) return;
  if (error.domain == kUrlErrorDomain && error.code == url_error::kCancelled) return;
  record.displayedUrl = failed;
  record.addressField->setText(failed);
}

void TileNavigation::acceptCertificateRisk(const std::string& tileId) {
  const TileRecord* record = pages_.find(tileId);
  if (!record || !record->failure || !record->failure->certificateRefused) return;
  runWithoutWaiting(controller_.acceptCertificate(tileId), "Accepting a refused certificate");
}

void TileNavigation::searchInsteadIfNoHost(const NavigationError& error) {
  const std::string& tileId = error.tileId;
  TileRecord* record = pages_.find(tileId);
  if (!record) return;
  if (error.domain != kUrlErrorDomain || !error.code) return;
  const std::int64_t code = *error.code;
  if (code != url_error::kCannotFindHost && code != url_error::kDnsLookupFailed &&
      code != url_error::kUnsupportedUrl)
    return;
  if (record->searchFallbackUsed) return;
  const std::string submittedInput(trimWhitespace(record->submittedInput));
  if (submittedInput.empty() || startsWithScheme(submittedInput)) return;
  if (record->submittedUrl.empty()) return;
  const std::string& url = addressOf(error);
  if (!url.empty() && url != kBlankUrl && !matchesSubmittedUrl(url, record->submittedUrl)) return;

  record->searchFallbackUsed = true;
  record->fieldAwaitsCommit = true;
  runWithoutWaiting(controller_.openUrl(buildSearchUrl(submittedInput, config_.search.url), tileId),
                    "Searching for what was typed");
}

}  // namespace quill
