#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/async/event_loop.h"
#include "base/async/task.h"
#include "base/utils/file_queue.h"
#include "base/utils/observable.h"
#include "base/utils/rate_window.h"
#include "core/config/private_profile.h"
#include "core/notifications/save_tracker.h"
#include "core/permissions/site_permission_store.h"
#include "core/webview/webview_host.h"

namespace quill {

// A request a tile's page made that waits for the user's answer in that tile.
struct PendingPermission {
  std::int64_t requestId = 0;
  std::int64_t profileId = 0;
  std::string origin;
  std::vector<std::string> permissions;
};

// The user's answer in the tile's prompt. Closing the prompt denies for this time only.
enum class PermissionAnswer { allow, allowOnce, deny, dismiss };

// Decides the host's permission requests: a remembered answer is given at once, anything else
// waits as one prompt in the requesting tile. The answers are kept per profile and origin in
// their own file; the profile's granted notification sites are handed to the host so that
// pages see the grant before they ask.
class SitePermissions : public Observable {
 public:
  // Prompts a tile may raise in one window; further requests are denied without asking.
  static constexpr std::size_t kPromptsPerWindow = 3;
  static constexpr std::int64_t kPromptWindowUs = 30'000'000;

  using ProfileOfTile = std::function<std::optional<std::int64_t>(const std::string& tileId)>;

  SitePermissions(EventLoop& loop, FileQueue& files, SaveTracker& saves, WebViewHost& host,
                  ProfileOfTile profileOf);
  SitePermissions(const SitePermissions&) = delete;
  SitePermissions& operator=(const SitePermissions&) = delete;

  // Reads the file (small; read once, before the first page can ask) and hands the
  // notification grants of each profile to the host.
  void load();
  // A private profile's answers hold for the request they answer only.
  void setIsPrivate(IsPrivateProfile isPrivate) { isPrivate_ = std::move(isPrivate); }
  // Writes the answers again when a save of this run has not reached the disk (when quitting).
  Task<void> flush();
  void dispose();

  // A "permissionRequest" event: {tileId, requestId, url, permissions}.
  void handleRequest(const PermissionRequest& request);
  // A "permissionWithdrawn" event: the page went, the prompt goes with it.
  void handleWithdrawal(const PermissionWithdrawal& withdrawal);
  const PendingPermission* pending(const std::string& tileId) const;
  void answer(const std::string& tileId, PermissionAnswer answer);
  void tileClosed(const std::string& tileId);

  // For the settings.
  std::vector<SitePermissionEntry> entries(std::int64_t profileId) const;
  void change(std::int64_t profileId, const std::string& origin, const std::string& permission,
              PermissionDecision decision);
  void forget(std::int64_t profileId, const std::string& origin, const std::string& permission);
  bool allows(std::int64_t profileId, const std::string& origin,
              const std::string& permission) const;

 private:
  void reply(const std::string& tileId, std::int64_t requestId, bool allow);
  void remember(std::int64_t profileId, const std::string& origin,
                const std::vector<std::string>& permissions, PermissionDecision decision);
  void save();
  Task<void> writeNow();
  void sendNotificationGrants(std::int64_t profileId);
  bool admitPrompt(const std::string& tileId);

  EventLoop& loop_;
  FileQueue& files_;
  SaveTracker& saves_;
  WebViewHost& host_;
  ProfileOfTile profileOf_;
  SitePermissionStore store_;
  IsPrivateProfile isPrivate_;
  std::map<std::string, PendingPermission> pending_;
  std::map<std::string, RateWindow> promptRates_;
  bool disposed_ = false;
  // A save was started in this run; the newest may still be on its way to the disk.
  bool savedThisRun_ = false;
};

}  // namespace quill
