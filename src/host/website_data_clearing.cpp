/*
 * Clears the website data of a set of network sessions in parallel and runs the closing callbacks
 * once the last one has answered. clearAll() gathers the sessions without repeats and starts one
 * operation for each; all of them share one heap record, whose counter cleared() takes down.
 */
#include "host/website_data_clearing.h"

#include <algorithm>

#include "base/async/guarded_callback.h"
#include "base/utils/gobject_ptr.h"

namespace quill {

// Outlives the WebsiteDataClearing if need be: `clearing` may be used only while `alive` has not
// expired.
struct WebsiteDataClearing::Clearing {
  WebsiteDataClearing* clearing;
  std::weak_ptr<bool> alive;
  std::size_t pending;
  std::function<void()> forgetPasswords;
  std::function<void()> done;
};

void WebsiteDataClearing::clearAll(const std::vector<ProfileId>& profileIds,
                                   std::function<void()> forgetPasswords,
                                   std::function<void()> done) {
  // Never empty, as the default session is always added, so a last answer comes to free the
  // record.
  const std::vector<WebKitNetworkSession*> stores = storesOf(profileIds);
  auto* clearing =
      new Clearing{this, alive_, stores.size(), std::move(forgetPasswords), std::move(done)};
  for (WebKitNetworkSession* session : stores) {
    // A timespan of 0 clears data of any age.
    webkit_website_data_manager_clear(webkit_network_session_get_website_data_manager(session),
                                      WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, &cleared, clearing);
  }
}

std::vector<WebKitNetworkSession*> WebsiteDataClearing::storesOf(
    const std::vector<ProfileId>& profileIds) {
  std::vector<WebKitNetworkSession*> stores;
  auto add = [&stores](WebKitNetworkSession* session) {
    // Profiles may share a session; each is listed once, so that the pending count matches the
    // operations started.
    if (std::find(stores.begin(), stores.end(), session) == stores.end()) stores.push_back(session);
  };
  for (const ProfileId profileId : profileIds) add(sessions_.sessionFor(profileId));
  add(sessions_.defaultSession());
  // Stores of profiles that are no longer configured: "reset all data" means all of it.
  for (const std::string& storeId : sessions_.storeIdsOnDisk())
    add(sessions_.sessionForStoreId(storeId));
  return stores;
}

void WebsiteDataClearing::cleared(GObject* source, GAsyncResult* result, gpointer data) {
  guardCallback("Clearing a profile's website data", [&] {
    GError* rawError = nullptr;
    webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result,
                                             &rawError);
    const GErrorPtr error(rawError);
    auto* state = static_cast<Clearing*>(data);
    // A failed store is logged but still counted, so one failure does not hold back the rest.
    if (error && !state->alive.expired())
      state->clearing->log_.write("Clearing website data failed: %s", error->message);
    // With three stores the count goes 2, 1, 0, and only the third answer passes.
    if (--state->pending > 0) return;
    // Owned from here, so the record is freed even if a callback throws.
    std::unique_ptr<Clearing> finished(state);
    // Passwords last: the new sessions start on the cleared directories.
    if (!finished->alive.expired()) finished->forgetPasswords();
    finished->done();
  });
}

}  // namespace quill
