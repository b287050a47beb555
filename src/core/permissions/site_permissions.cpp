/*
 * Decides a page's permission requests from the remembered answers, or asks the user when these do
 * not settle it. A request ends in a reply at once or becomes the tile's one pending question,
 * which an answer, a withdrawal or the closing of the tile removes. Changed answers are stored,
 * saved, and for notifications sent on to the host. load() comes first; after dispose() requests
 * are ignored and nothing is written.
 */
#include "core/permissions/site_permissions.h"

#include <algorithm>

#include "base/async/run_without_waiting.h"
#include "base/utils/debug_log.h"
#include "base/utils/files.h"
#include "base/utils/text.h"
#include "core/config/unreadable_file.h"
#include "core/permissions/site_permission.h"

namespace quill {
namespace {

// A page names at most a few permissions in one request; anything beyond is not a request of
// ours.
constexpr std::size_t kMaxPermissionsPerRequest = 4;

// Small, and read once: a file grown beyond this is not ours.
constexpr std::size_t kMaxFileSize = 4 * 1024 * 1024;

// All or nothing: one unknown name empties the whole list, and handleRequest denies an empty list.
std::vector<std::string> requestedPermissions(const std::vector<std::string>& permissions) {
  if (permissions.empty() || permissions.size() > kMaxPermissionsPerRequest) return {};
  for (const std::string& permission : permissions) {
    if (!isKnownPermission(permission)) return {};
  }
  return permissions;
}

}  // namespace

SitePermissions::SitePermissions(EventLoop& loop, FileQueue& files, SaveTracker& saves,
                                 WebViewHost& host, ProfileOfTile profileOf)
    : loop_(loop), files_(files), saves_(saves), host_(host), profileOf_(std::move(profileOf)) {}

void SitePermissions::load() {
  const std::string path = sitePermissionsPath();
  std::string problem;
  try {
    const std::optional<std::string> text = readFileIfExists(path, kMaxFileSize);
    problem = jsonObjectProblem(text);
    if (problem.empty()) store_ = SitePermissionStore::fromText(text);
  } catch (const std::exception& error) {
    problem = error.what();
  }
  // Nothing remembered: every site asks again, which is safe. Queued before any save.
  if (!problem.empty())
    runWithoutWaiting(keepUnreadableFile(files_, "[Site permissions]", path, problem),
                      "Keeping the unreadable site permissions aside");
  // The host gets the notification answers of each stored profile without waiting for a page to
  // ask.
  for (std::int64_t profileId : store_.profileIds()) sendNotificationGrants(profileId);
}

// Ends saving too, so a caller that needs the last answers on disk must await flush() before this.
void SitePermissions::dispose() {
  disposed_ = true;
  pending_.clear();
}

bool SitePermissions::admitPrompt(const std::string& tileId) {
  // try_emplace makes the window at the tile's first prompt and leaves it alone later, so the
  // count carries on.
  auto rate = promptRates_.try_emplace(tileId, kPromptsPerWindow, kPromptWindowUs).first;
  const RateWindow::Verdict verdict = rate->second.admit(loop_.nowUs());
  // Only the first refusal is logged, so a page that keeps asking does not fill the log.
  if (verdict == RateWindow::Verdict::firstRefusal)
    debugLog("Site permissions: denying requests from tile " + tileId + ": over " +
             std::to_string(kPromptsPerWindow) + " prompts in " +
             std::to_string(kPromptWindowUs / 1'000'000) + " s");
  return verdict == RateWindow::Verdict::admitted;
}

void SitePermissions::handleRequest(const PermissionRequest& request) {
  if (disposed_) return;
  const std::string& tileId = request.tileId;
  // A reply is addressed by tile id, so a request without one cannot be answered.
  if (tileId.empty()) return;
  const std::int64_t requestId = request.requestId;
  const std::vector<std::string> permissions = requestedPermissions(request.permissions);
  const std::optional<std::string> origin = permissionOriginOf(request.url);
  const std::optional<std::int64_t> profileId = profileOf_(tileId);
  if (permissions.empty() || !origin || !profileId) {
    reply(tileId, requestId, false);
    return;
  }
  // One denied permission denies the whole request, and only if all are allowed is it granted
  // unasked. With the camera allowed and the microphone never answered, the user is asked about
  // both.
  bool allAllowed = true;
  for (const std::string& permission : permissions) {
    const auto decision = store_.decision(*profileId, *origin, permission);
    if (decision == PermissionDecision::deny) {
      reply(tileId, requestId, false);
      return;
    }
    allAllowed = allAllowed && decision == PermissionDecision::allow;
  }
  if (allAllowed) {
    reply(tileId, requestId, true);
    return;
  }
  // One question at a time per tile, and only a few in a row: a page cannot bury the user.
  if (pending_.count(tileId) || !admitPrompt(tileId)) {
    // An open question is checked before the rate, so requests refused for that reason do not use
    // up the tile's prompts.
    reply(tileId, requestId, false);
    return;
  }
  // Profile and origin are kept with the question, so the answer is stored for the page that asked
  // even if the tile has moved on.
  pending_[tileId] = PendingPermission{requestId, *profileId, *origin, permissions};
  notifyListeners();
}

void SitePermissions::handleWithdrawal(const PermissionWithdrawal& withdrawal) {
  auto it = pending_.find(withdrawal.tileId);
  // The ids must match: a late withdrawal of request 7 must not remove the question of request 8.
  if (it == pending_.end() || it->second.requestId != withdrawal.requestId) return;
  pending_.erase(it);
  notifyListeners();
}

// The pointer leads into the map and is valid only until the question is answered, withdrawn or
// dropped.
const PendingPermission* SitePermissions::pending(const std::string& tileId) const {
  auto it = pending_.find(tileId);
  return it == pending_.end() ? nullptr : &it->second;
}

void SitePermissions::answer(const std::string& tileId, PermissionAnswer answer) {
  auto it = pending_.find(tileId);
  if (it == pending_.end()) return;
  // Taken out of the map before anything else happens, so the question is already gone when
  // listeners run and cannot be answered twice.
  const PendingPermission request = std::move(it->second);
  pending_.erase(it);
  // allowOnce grants without being remembered, so the site asks again next time. Any answer but
  // the two allowing ones denies, and only deny itself is remembered as such.
  const bool allow = answer == PermissionAnswer::allow || answer == PermissionAnswer::allowOnce;
  if (answer == PermissionAnswer::allow)
    remember(request.profileId, request.origin, request.permissions, PermissionDecision::allow);
  if (answer == PermissionAnswer::deny)
    remember(request.profileId, request.origin, request.permissions, PermissionDecision::deny);
  reply(tileId, request.requestId, allow);
  notifyListeners();
}

void SitePermissions::tileClosed(const std::string& tileId) {
  // Dropped with the tile, so the map does not grow with tiles that are gone.
  promptRates_.erase(tileId);
  // The host denies what the closed view still waited for.
  if (pending_.erase(tileId)) notifyListeners();
}

std::vector<SitePermissionEntry> SitePermissions::entries(std::int64_t profileId) const {
  return store_.entries(profileId);
}

void SitePermissions::change(std::int64_t profileId, const std::string& origin,
                             const std::string& permission, PermissionDecision decision) {
  // Listeners are told even if the decision was already the same; saving happens only on a real
  // change.
  remember(profileId, origin, {permission}, decision);
  notifyListeners();
}

void SitePermissions::forget(std::int64_t profileId, const std::string& origin,
                             const std::string& permission) {
  if (!store_.forget(profileId, origin, permission)) return;
  save();
  // The host holds its own copy of the notification answers, so it must hear that one is gone.
  if (permission == "notifications") sendNotificationGrants(profileId);
  notifyListeners();
}

bool SitePermissions::allows(std::int64_t profileId, const std::string& origin,
                             const std::string& permission) const {
  // False both for a denied permission and for one never answered.
  return store_.decision(profileId, origin, permission) == PermissionDecision::allow;
}

void SitePermissions::reply(const std::string& tileId, std::int64_t requestId, bool allow) {
  // A tile closed meanwhile took its request with it: the failure says so and no more.
  runWithoutWaiting(host_.answerPermission(tileId, requestId, allow),
                    "Answering a page's permission request");
}

void SitePermissions::remember(std::int64_t profileId, const std::string& origin,
                               const std::vector<std::string>& permissions,
                               PermissionDecision decision) {
  // Nothing is stored for such a profile, but answer() still sends the page its reply.
  if (isPrivate_ && isPrivate_(profileId)) return;
  bool changed = false;
  for (const std::string& permission : permissions) {
    // An unchanged decision is skipped, so repeating an answer causes no write.
    if (store_.decision(profileId, origin, permission) == decision) continue;
    if (!store_.set(profileId, origin, permission, decision)) {
      debugLog("Site permissions: profile " + std::to_string(profileId) +
               " is full; the answer holds for this time only");
      continue;
    }
    changed = true;
  }
  if (!changed) return;
  save();
  // One message covers the request, and other permissions send none.
  if (std::find(permissions.begin(), permissions.end(), "notifications") != permissions.end())
    sendNotificationGrants(profileId);
}

void SitePermissions::save() {
  if (disposed_) return;
  // Lets flush() tell whether this run has changed anything; if not, the file is left untouched.
  savedThisRun_ = true;
  saves_.start(SavedData::sitePermissions, sitePermissionsPath(), [this] { return writeNow(); });
}

// Unlike save(), this lets the caller wait for the write.
Task<void> SitePermissions::flush() {
  if (disposed_ || !savedThisRun_) co_return;
  Task<void> saving =
      saves_.run(SavedData::sitePermissions, sitePermissionsPath(), [this] { return writeNow(); });
  co_await saving;
}

Task<void> SitePermissions::writeNow() {
  // Checked again because the write may start after dispose(). The text is made from the store at
  // this point, so it includes answers given since the save was requested.
  if (disposed_) co_return;
  co_await files_.write(sitePermissionsPath(), formatJson(store_.toJson()));
}

// Sends the profile's full lists of allowed and denied origins. A forgotten origin is in neither.
void SitePermissions::sendNotificationGrants(std::int64_t profileId) {
  runWithoutWaiting(
      host_.setNotificationPermissions(
          profileId, store_.origins(profileId, "notifications", PermissionDecision::allow),
          store_.origins(profileId, "notifications", PermissionDecision::deny)),
      "Sending the notification permissions to the host");
}

}  // namespace quill
