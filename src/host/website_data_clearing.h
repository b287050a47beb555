#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/host_log.h"
#include "host/profile_sessions.h"

namespace quill {

// "Reset all data": clears every store, the profiles', the default one, and stores of earlier
// profiles found on disk.
class WebsiteDataClearing {
 public:
  WebsiteDataClearing(ProfileSessions& sessions, const HostLog& log)
      : sessions_(sessions), log_(log) {}
  WebsiteDataClearing(const WebsiteDataClearing&) = delete;
  WebsiteDataClearing& operator=(const WebsiteDataClearing&) = delete;

  // Once every store is cleared (a failure is logged): `forgetPasswords` while this lives, then
  // `done` in any case.
  void clearAll(const std::vector<ProfileId>& profileIds, std::function<void()> forgetPasswords,
                std::function<void()> done);

 private:
  struct Clearing;
  std::vector<WebKitNetworkSession*> storesOf(const std::vector<ProfileId>& profileIds);
  static void cleared(GObject* source, GAsyncResult* result, gpointer data);

  ProfileSessions& sessions_;
  const HostLog& log_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quill
