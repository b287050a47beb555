#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/async/event_loop.h"
#include "base/async/task.h"
#include "base/utils/observable.h"
#include "core/config/app_config.h"
#include "core/config/settings_loader.h"

namespace quill {

inline constexpr const char* kBraveSearchTemplate = "https://search.brave.com/search?q=%s";
inline constexpr const char* kDuckDuckGoSearchTemplate = "https://duckduckgo.com/?q=%s";

struct EditableProfile {
  std::int64_t id;
  std::string color;
  std::string label;  // the text of the row's name field
  bool isPrivate = false;
  // The texts of the row's route fields: the proxy (empty for the desktop's settings) and the
  // hosts that bypass it, separated by commas.
  std::string proxyText = {};
  std::string ignoreHostsText = {};
  // What the file keeps while the typed proxy is refused: a bad value is never saved.
  std::optional<std::string> savedProxy = std::nullopt;
  std::vector<std::string> savedIgnoreHosts = {};
};

// The row's route as it would be saved, or why the typed text is refused.
struct TypedRoute {
  std::optional<std::string> proxy;
  std::vector<std::string> ignoreHosts;
  // Empty when the texts are accepted.
  std::string problem;
};
TypedRoute readTypedRoute(const std::string& proxyText, const std::string& ignoreHostsText);

std::string detectSearchEngine(const std::string& url);
std::string ensureSearchTemplate(const std::string& text);
// The standard palette followed by every other colour a profile uses, each once.
std::vector<std::string> profilePalette(const std::vector<EditableProfile>& profiles);

// The settings dialog without widgets: its values, the commit rules (at once, or 250 ms after
// typing), one save at a time, and the clear/reset actions with their busy states.
class SettingsDialogModel : public Observable {
 public:
  static constexpr Milliseconds kTypingDelay{250};
  static constexpr std::int64_t kMaxTilesButtonLimit = 9;
  static constexpr std::size_t kProfilesButtonLimit = 99;

  // A destructive action waiting for the user's word.
  enum class Confirmation { none, clearHistory, resetAllData };
  struct ConfirmationText {
    std::string title;
    // What will be lost.
    std::string body;
    std::string confirmLabel;
  };

  struct Actions {
    std::function<Task<void>(SettingsDraft)> save;
    // Nothing: every profile's history.
    std::function<Task<void>(std::optional<std::int64_t> profileId)> clearHistory;
    std::function<Task<void>()> clearAllData;
    // "Clear history" offers to clear the downloads list too; unset, it does not.
    std::function<Task<void>(std::optional<std::int64_t> profileId)> clearDownloads = nullptr;
  };

  SettingsDialogModel(EventLoop& loop, const AppConfig& config, Actions actions);
  ~SettingsDialogModel();

  const std::string& themeMode() const { return themeMode_; }
  std::int64_t maxTiles() const { return maxTiles_; }
  const std::string& maxTilesText() const { return maxTilesText_; }
  const std::string& searchEngine() const { return searchEngine_; }
  const std::string& customSearchText() const { return customSearchText_; }
  const std::vector<EditableProfile>& profiles() const { return profiles_; }
  bool shareHistory() const { return shareHistory_; }
  bool shareBookmarks() const { return shareBookmarks_; }
  // Whose history "Clear history" clears: one profile's, or (nothing) everyone's.
  std::optional<std::int64_t> historyScope() const { return historyScope_; }
  bool isSaving() const { return isSaving_; }
  bool isClearingHistory() const { return isClearingHistory_; }
  bool isResettingData() const { return isResettingData_; }
  const std::string& statusMessage() const { return statusMessage_; }

  // User actions.
  void selectTheme(const std::string& mode);
  void selectSearchEngine(const std::string& key);
  void typeCustomSearch(const std::string& text);
  void typeMaxTiles(const std::string& text);
  void setMaxTiles(std::int64_t tiles);
  void typeProfileName(std::size_t row, const std::string& name);
  void chooseProfileColor(std::size_t row, const std::string& color);
  void moveProfile(std::size_t from, std::size_t to);
  void addProfile();
  void setProfilePrivate(std::size_t row, bool isPrivate);
  void typeProfileProxy(std::size_t row, const std::string& text);
  void typeProfileProxyIgnoreHosts(std::size_t row, const std::string& text);
  // Why the row's typed route is not saved; empty when it is.
  std::string routeProblem(std::size_t row) const;
  void removeProfile(std::size_t row);
  void setShareHistory(bool shared);
  void setShareBookmarks(bool shared);
  void selectHistoryScope(std::optional<std::int64_t> profileId);
  Task<void> handleClearHistory();
  Task<void> handleClearAllData();
  // The buttons ask first; nothing is cleared until the user confirms.
  void askToClearHistory();
  void askToResetAllData();
  Confirmation pendingConfirmation() const { return pending_; }
  ConfirmationText confirmationText() const;
  bool offersClearingDownloads() const { return static_cast<bool>(actions_.clearDownloads); }
  bool clearDownloadsToo() const { return clearDownloadsToo_; }
  void setClearDownloadsToo(bool clear);
  Task<void> confirm();
  void cancelConfirmation();
  // Drops a typed change that has not been committed yet.
  void close();

  SettingsDraft buildDraft() const;
  std::int64_t parseMaxTiles() const;
  Task<void> commitSettings();

 private:
  void scheduleCommit();
  void commitNow();
  Task<void> runBusy(bool& flag, std::function<Task<void>()> action, const char* success);

  EventLoop& loop_;
  Actions actions_;
  std::string themeMode_;
  std::int64_t maxTiles_;
  std::string maxTilesText_;
  std::string searchEngine_;
  std::string customSearchText_;
  std::vector<EditableProfile> profiles_;
  bool shareHistory_ = false;
  bool shareBookmarks_ = false;
  std::optional<std::int64_t> historyScope_;
  bool isSaving_ = false;
  bool commitDue_ = false;
  bool isClearingHistory_ = false;
  bool isResettingData_ = false;
  std::string statusMessage_;
  Confirmation pending_ = Confirmation::none;
  bool clearDownloadsToo_ = true;
  std::unique_ptr<Timer> commitTimer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quill
