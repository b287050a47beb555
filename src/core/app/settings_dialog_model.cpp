/*
 * Holds the state being edited in the settings dialog and turns it into drafts to save. Choices
 * commit at once, while typed text waits for a pause; both ways end in commitSettings(), which
 * runs one save at a time and builds its draft from the current rows. A proxy route that cannot be
 * read is reported for its row, and the saved route goes into the draft in its place. Clearing
 * history or all data is first asked, then confirmed, and runs under a busy flag that shuts out
 * the other. Work that waits checks that the model still exists before touching it again.
 */
#include "core/app/settings_dialog_model.h"

#include <glib/gi18n.h>
#include <algorithm>
#include <charconv>

#include "base/async/run_without_waiting.h"
#include "base/utils/debug_log.h"
#include "base/utils/text.h"
#include "base/utils/text_with.h"

namespace quill {
namespace {

struct Engine {
  const char* key;
  const char* searchTemplate;
};
constexpr Engine kEngines[] = {{"google", kDefaultSearchTemplate},
                               {"brave", kBraveSearchTemplate},
                               {"duckduckgo", kDuckDuckGoSearchTemplate},
                               {"custom", ""}};
constexpr const char* kStandardPalette[] = {"#1E88E5", "#43A047", "#FB8C00", "#E53935",
                                            "#8E24AA", "#3949AB", "#00ACC1", "#FDD835"};

}  // namespace

std::string detectSearchEngine(const std::string& url) {
  for (const Engine& engine : kEngines) {
    // Entries with an empty template are skipped, so an empty address is reported as custom and
    // not matched to one of them.
    if (*engine.searchTemplate && url == engine.searchTemplate) return engine.key;
  }
  return "custom";
}

// Makes sure there is a place for the search words. Text ending in "/find" gets "?q=%s" added,
// text ending in "/find?lang=en" gets "&q=%s", and text that already holds "%s" is left alone.
std::string ensureSearchTemplate(const std::string& text) {
  if (text.find("%s") != std::string::npos) return text;
  return text + (text.find('?') != std::string::npos ? "&" : "?") + "q=%s";
}

// Reads both route fields as one unit and stops at the first problem. The proxy and hosts may be
// partly filled by then, so callers must look at problem before using them.
TypedRoute readTypedRoute(const std::string& proxyText, const std::string& ignoreHostsText) {
  TypedRoute typed;
  const std::string proxy(trimWhitespace(proxyText));
  if (!proxy.empty()) {
    const ProxyRoute route = ProxyRoute::parse(proxy);
    if (route.kind == ProxyRoute::Kind::refused) {
      typed.problem = route.reason;
      return typed;
    }
    typed.proxy = route.setting();
  }
  std::string::size_type start = 0;
  // The bound includes the end of the text: after a trailing comma start equals the size, and
  // substr then gives an empty piece. Empty pieces are skipped, so "a, ,b," gives a and b.
  while (start <= ignoreHostsText.size()) {
    const std::string::size_type comma = ignoreHostsText.find(',', start);
    const std::string host(trimWhitespace(ignoreHostsText.substr(
        start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (!host.empty() && !isProxyIgnoreHost(host)) {
      typed.problem =
          textWith(_("\"%s\" is not a host name, an address or an address range."), host);
      return typed;
    }
    if (!host.empty()) typed.ignoreHosts.push_back(host);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return typed;
}

// The standard colors come first in fixed order, then each other color in use, once, in row order.
std::vector<std::string> profilePalette(const std::vector<EditableProfile>& profiles) {
  std::vector<std::string> palette(std::begin(kStandardPalette), std::end(kStandardPalette));
  for (const EditableProfile& profile : profiles) {
    if (std::find(palette.begin(), palette.end(), profile.color) == palette.end())
      palette.push_back(profile.color);
  }
  return palette;
}

SettingsDialogModel::SettingsDialogModel(EventLoop& loop, const AppConfig& config, Actions actions)
    : loop_(loop),
      actions_(std::move(actions)),
      themeMode_(config.theme.mode),
      maxTiles_(config.layout.tiles),
      maxTilesText_(std::to_string(config.layout.tiles)),
      shareHistory_(config.history.shareAcrossProfiles),
      shareBookmarks_(config.bookmarks.shareAcrossProfiles) {
  const std::string url(trimWhitespace(config.search.url));
  searchEngine_ = detectSearchEngine(url);
  customSearchText_ = searchEngine_ == "custom" ? url : "";
  for (const ProfileConfig& profile : config.profiles) {
    std::string ignoreHosts;
    for (const std::string& host : profile.proxyIgnoreHosts)
      ignoreHosts += (ignoreHosts.empty() ? "" : ", ") + host;
    // The route is kept twice: as text for the fields, and as the configured values that
    // buildDraft() falls back on while the text is refused.
    profiles_.push_back({profile.id, profile.color, profile.label, profile.isPrivate,
                         profile.proxy.value_or(""), ignoreHosts, profile.proxy,
                         profile.proxyIgnoreHosts});
  }
}

SettingsDialogModel::~SettingsDialogModel() = default;

void SettingsDialogModel::close() {
  commitTimer_.reset();
}

// The whole trimmed text must be a positive number. "12" gives 12; "12x", "0", "-3", blank text
// and a number too large for 64 bits all give 1. There is no upper limit here.
std::int64_t SettingsDialogModel::parseMaxTiles() const {
  const std::string_view text = trimWhitespace(maxTilesText_);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value <= 0) return 1;
  return value;
}

SettingsDraft SettingsDialogModel::buildDraft() const {
  SettingsDraft draft;
  draft.themeMode = themeMode_;
  draft.tiles = parseMaxTiles();
  draft.shareHistory = shareHistory_;
  draft.shareBookmarks = shareBookmarks_;
  for (const EditableProfile& row : profiles_) {
    const std::string label(trimWhitespace(row.label));
    // A blank name is saved as the id, so a row with id 3 gets the label "3"; the row's own text
    // stays blank.
    ProfileConfig profile{row.id, label.empty() ? std::to_string(row.id) : label, row.color};
    profile.isPrivate = row.isPrivate;
    const TypedRoute typed = readTypedRoute(row.proxyText, row.ignoreHostsText);
    // Proxy and ignored hosts fall back together: one bad host also holds back a valid proxy, so a
    // mix of typed and saved halves is never written.
    profile.proxy = typed.problem.empty() ? typed.proxy : row.savedProxy;
    profile.proxyIgnoreHosts = typed.problem.empty() ? typed.ignoreHosts : row.savedIgnoreHosts;
    draft.profiles.push_back(std::move(profile));
  }
  if (searchEngine_ == "custom") {
    const std::string custom(trimWhitespace(customSearchText_));
    draft.searchUrl = custom.empty() ? "" : ensureSearchTemplate(custom);
  } else {
    draft.searchUrl = kDefaultSearchTemplate;
    for (const Engine& engine : kEngines) {
      if (searchEngine_ == engine.key) draft.searchUrl = engine.searchTemplate;
    }
  }
  // Reached with an empty address when the custom field is blank; the default engine then stands
  // in.
  if (draft.searchUrl.empty()) draft.searchUrl = kDefaultSearchTemplate;
  return draft;
}

// Starting a new timer replaces the one still waiting, so the delay counts from the last
// keystroke.
void SettingsDialogModel::scheduleCommit() {
  commitTimer_ = loop_.startTimer(kTypingDelay, [this] {
    commitTimer_.reset();
    commitNow();
  });
}

void SettingsDialogModel::commitNow() {
  runWithoutWaiting(commitSettings(), "Saving the settings");
}

Task<void> SettingsDialogModel::commitSettings() {
  if (isSaving_) {
    // One save at a time; the change still goes out once this save has ended.
    commitDue_ = true;
    co_return;
  }
  // The draft built next already holds whatever the waiting timer would have saved.
  commitTimer_.reset();
  SettingsDraft draft = buildDraft();
  // The draft already carries the saved route for these rows; the log tells why the typed one is
  // absent.
  for (std::size_t row = 0; row < profiles_.size(); ++row) {
    if (const std::string problem = routeProblem(row); !problem.empty())
      debugLog("Settings: the route typed for profile " + profiles_[row].label +
               " is refused and not saved: " + problem);
  }
  isSaving_ = true;
  // Watches for the model's end during the save. Up to the expired() check below, no member may be
  // touched, and the catch branch keeps to that too.
  std::weak_ptr<bool> alive = alive_;
  try {
    co_await actions_.save(std::move(draft));
  } catch (const std::exception& error) {
    debugLog(std::string("Failed to save settings: ") + error.what());
  }
  if (alive.expired()) co_return;
  isSaving_ = false;
  // isSaving_ has to be false by now, or the new commit would only mark itself due again. Three
  // changes during one save lead to a single further save, built from the latest state. A failed
  // save alone does not start another.
  if (std::exchange(commitDue_, false)) commitNow();
}

void SettingsDialogModel::selectTheme(const std::string& mode) {
  themeMode_ = mode;
  notifyListeners();
  commitNow();
}

void SettingsDialogModel::selectSearchEngine(const std::string& key) {
  searchEngine_ = key;
  notifyListeners();
  commitNow();
}

void SettingsDialogModel::typeCustomSearch(const std::string& text) {
  customSearchText_ = text;
  scheduleCommit();
}

void SettingsDialogModel::typeMaxTiles(const std::string& text) {
  maxTilesText_ = text;
  // Only the number follows the typing; the text is left as typed, so the field can be emptied on
  // the way to a new value.
  maxTiles_ = parseMaxTiles();
  notifyListeners();
  scheduleCommit();
}

void SettingsDialogModel::setMaxTiles(std::int64_t tiles) {
  // The limit applies to this path only; a typed number may be higher.
  maxTiles_ = std::clamp<std::int64_t>(tiles, 1, kMaxTilesButtonLimit);
  maxTilesText_ = std::to_string(maxTiles_);
  notifyListeners();
  commitNow();
}

void SettingsDialogModel::typeProfileName(std::size_t row, const std::string& name) {
  if (row >= profiles_.size()) return;
  profiles_[row].label = name;
  scheduleCommit();
}

void SettingsDialogModel::chooseProfileColor(std::size_t row, const std::string& color) {
  if (row >= profiles_.size()) return;
  profiles_[row].color = color;
  notifyListeners();
  commitNow();
}

// The target is a gap in the list as it stands before the move, so the size itself means the end.
void SettingsDialogModel::moveProfile(std::size_t from, std::size_t to) {
  if (from >= profiles_.size() || to > profiles_.size() || from == to) return;
  // Taking the row out shifts later gaps down by one. Moving A in A B C D from 0 to 3 gives target
  // 2, and the result is B C A D.
  const std::size_t target = from < to ? to - 1 : to;
  EditableProfile moved = profiles_[from];
  profiles_.erase(profiles_.begin() + static_cast<std::ptrdiff_t>(from));
  profiles_.insert(profiles_.begin() + static_cast<std::ptrdiff_t>(target), std::move(moved));
  notifyListeners();
  commitNow();
}

void SettingsDialogModel::addProfile() {
  if (profiles_.size() >= kProfilesButtonLimit) return;
  // The largest id + 1, also when every id is negative; 1 for the first row.
  std::int64_t id = 1;
  if (!profiles_.empty()) {
    const auto largest = std::max_element(
        profiles_.begin(), profiles_.end(),
        [](const EditableProfile& a, const EditableProfile& b) { return a.id < b.id; });
    id = largest->id + 1;
  }
  std::string color = kStandardPalette[0];
  // Takes the first palette color that no row uses. Colors the palette took over from the rows are
  // used by definition, so only a standard one can be found; when all of those are taken, the
  // first standard color is used again.
  for (const std::string& candidate : profilePalette(profiles_)) {
    const bool used =
        std::any_of(profiles_.begin(), profiles_.end(),
                    [&](const EditableProfile& row) { return row.color == candidate; });
    if (!used) {
      color = candidate;
      break;
    }
  }
  // The label counts rows and the id does not: with ids 1 and 5 the new row gets id 6 and the name
  // "Profile 3".
  profiles_.push_back(
      {id, color, textWith(_("Profile %d"), static_cast<int>(profiles_.size() + 1))});
  notifyListeners();
  commitNow();
}

void SettingsDialogModel::setProfilePrivate(std::size_t row, bool isPrivate) {
  if (row >= profiles_.size() || profiles_[row].isPrivate == isPrivate) return;
  profiles_[row].isPrivate = isPrivate;
  notifyListeners();
  commitNow();
}

void SettingsDialogModel::typeProfileProxy(std::size_t row, const std::string& text) {
  if (row >= profiles_.size()) return;
  profiles_[row].proxyText = text;
  // Listeners hear of it at once, so routeProblem() can be shown for the new text before the
  // delayed save.
  notifyListeners();
  scheduleCommit();
}

void SettingsDialogModel::typeProfileProxyIgnoreHosts(std::size_t row, const std::string& text) {
  if (row >= profiles_.size()) return;
  profiles_[row].ignoreHostsText = text;
  notifyListeners();
  scheduleCommit();
}

// Worked out afresh from the row's text; empty when the route is accepted or the row does not
// exist.
std::string SettingsDialogModel::routeProblem(std::size_t row) const {
  if (row >= profiles_.size()) return {};
  return readTypedRoute(profiles_[row].proxyText, profiles_[row].ignoreHostsText).problem;
}

void SettingsDialogModel::removeProfile(std::size_t row) {
  // The last profile cannot be removed.
  if (profiles_.size() <= 1 || row >= profiles_.size()) return;
  // Must come before the erase, which would put another profile at this index. Without it the
  // history scope would name a profile that is gone.
  if (historyScope_ == profiles_[row].id) historyScope_.reset();
  profiles_.erase(profiles_.begin() + static_cast<std::ptrdiff_t>(row));
  notifyListeners();
  commitNow();
}

void SettingsDialogModel::setShareHistory(bool shared) {
  if (shared == shareHistory_) return;
  shareHistory_ = shared;
  notifyListeners();
  commitNow();
}

void SettingsDialogModel::setShareBookmarks(bool shared) {
  if (shared == shareBookmarks_) return;
  shareBookmarks_ = shared;
  notifyListeners();
  commitNow();
}

void SettingsDialogModel::selectHistoryScope(std::optional<std::int64_t> profileId) {
  // An id that matches no row becomes no scope, which stands for every profile.
  if (profileId && std::none_of(profiles_.begin(), profiles_.end(),
                                [&](const auto& row) { return row.id == *profileId; }))
    profileId.reset();
  if (profileId == historyScope_) return;
  historyScope_ = profileId;
  notifyListeners();
}

// Runs one clearing action with its flag raised. The action is taken by value so that the
// coroutine keeps it, with its captures, through the wait.
Task<void> SettingsDialogModel::runBusy(bool& flag, std::function<Task<void>()> action,
                                        const char* success) {
  // One check of both flags keeps the two actions from overlapping; the later call ends without
  // running its action.
  if (isClearingHistory_ || isResettingData_) co_return;
  flag = true;
  statusMessage_.clear();
  notifyListeners();
  std::weak_ptr<bool> alive = alive_;
  bool succeeded = false;
  try {
    co_await action();
    succeeded = true;
  } catch (const std::exception& error) {
    debugLog(std::string("Settings action failed: ") + error.what());
  }
  // flag refers to a member of the model, so it too must not be written once the model is gone.
  if (alive.expired()) co_return;
  // After a failure the message stays empty and the reason is only in the log.
  if (succeeded) statusMessage_ = success;
  flag = false;
  notifyListeners();
}

Task<void> SettingsDialogModel::handleClearHistory() {
  // Copied now, so choosing another scope later does not change what is being cleared.
  const std::optional<std::int64_t> scope = historyScope_;
  std::function<Task<void>()> action = [this, scope] { return actions_.clearHistory(scope); };
  if (actions_.clearDownloads && clearDownloadsToo_) {
    // Downloads follow the history and are left alone if clearing it throws. Captures copies of
    // both functions instead of this, because the second call comes after a wait that the model
    // may not outlive.
    action = [history = actions_.clearHistory, downloads = actions_.clearDownloads,
              scope]() -> Task<void> {
      co_await history(scope);
      co_await downloads(scope);
    };
  }
  return runBusy(isClearingHistory_, std::move(action), _("History cleared."));
}

void SettingsDialogModel::setClearDownloadsToo(bool clear) {
  if (clearDownloadsToo_ == clear) return;
  clearDownloadsToo_ = clear;
  notifyListeners();
}

Task<void> SettingsDialogModel::handleClearAllData() {
  return runBusy(isResettingData_, actions_.clearAllData, _("All data reset."));
}

void SettingsDialogModel::askToClearHistory() {
  if (isClearingHistory_ || isResettingData_) return;
  // Only records the question; nothing is cleared until confirm(). A question already pending is
  // replaced.
  pending_ = Confirmation::clearHistory;
  notifyListeners();
}

void SettingsDialogModel::askToResetAllData() {
  if (isClearingHistory_ || isResettingData_) return;
  pending_ = Confirmation::resetAllData;
  notifyListeners();
}

SettingsDialogModel::ConfirmationText SettingsDialogModel::confirmationText() const {
  switch (pending_) {
    case Confirmation::clearHistory: {
      // With no scope chosen no row matches, and the text for every profile is used.
      const auto scoped = std::find_if(profiles_.begin(), profiles_.end(), [&](const auto& row) {
        return historyScope_ && row.id == *historyScope_;
      });
      if (scoped == profiles_.end())
        return {_("Clear history?"),
                _("Every visited address is removed from the history of every profile, and the "
                  "address fields stop suggesting them. Open tiles and website data stay."),
                _("Clear history")};
      const std::string name = scoped->label.empty() ? _("Unnamed") : scoped->label;
      return {textWith(_("Clear the history of %s?"), name),
              textWith(_("The addresses visited in %s are removed from its history, and its "
                         "address fields stop suggesting them. Other profiles keep their history; "
                         "open tiles and website data stay."),
                       name),
              _("Clear history")};
    }
    case Confirmation::resetAllData: {
      std::string names;
      // Commas join the names except before the last: three profiles read "A, B and C", two read
      // "A and B".
      for (std::size_t i = 0; i < profiles_.size(); ++i) {
        // Translators: joins the last two profile names of a list.
        if (i > 0) names += i + 1 == profiles_.size() ? _(" and ") : ", ";
        names += profiles_[i].label.empty() ? _("Unnamed") : profiles_[i].label;
      }
      const std::string whose = profiles_.size() == 1 ? textWith(_("the profile %s"), names)
                                                      : textWith(_("every profile (%s)"), names);
      return {_("Reset all data?"),
              textWith(_("The cookies, logins and site data of %s are deleted, so you are signed "
                         "out everywhere. The open tiles are closed and the history is cleared. "
                         "Settings stay."),
                       whose),
              _("Reset all data")};
    }
    case Confirmation::none:
      break;
  }
  return {};
}

Task<void> SettingsDialogModel::confirm() {
  // The question is withdrawn before the work starts, so a second confirm() finds nothing to do.
  // After the wait only this local copy is read, which holds even if the model is gone by then.
  const Confirmation confirmed = pending_;
  pending_ = Confirmation::none;
  if (confirmed == Confirmation::clearHistory) co_await handleClearHistory();
  if (confirmed == Confirmation::resetAllData) co_await handleClearAllData();
}

void SettingsDialogModel::cancelConfirmation() {
  if (pending_ == Confirmation::none) return;
  pending_ = Confirmation::none;
  notifyListeners();
}

}  // namespace quill
