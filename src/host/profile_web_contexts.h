#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <map>
#include <optional>

#include "base/channel/profile_id.h"
#include "base/utils/gobject_ptr.h"
#include "host/web_process_memory_limit.h"

namespace quill {

// One web context per profile, so that what the engine hands a context before its pages start
// (a profile's notification grants) reaches that profile's pages only. Each is made on first
// use, with the memory limit as it is then and the cache model of the engine's default.
class ProfileWebContexts {
 public:
  using Created = std::function<void(WebKitWebContext* context)>;

  explicit ProfileWebContexts(const WebProcessMemoryLimit& memoryLimit)
      : memoryLimit_(memoryLimit) {}
  ProfileWebContexts(const ProfileWebContexts&) = delete;
  ProfileWebContexts& operator=(const ProfileWebContexts&) = delete;

  // Called with each context this makes, before a page uses it.
  void setContextCreated(Created created) { created_ = std::move(created); }
  // Called first with each context, for what every context has from the start.
  void setContextPrepared(Created prepared) { prepared_ = std::move(prepared); }
  WebKitWebContext* contextFor(ProfileId profileId);
  void forEachContext(const Created& action) const {
    for (const auto& [profileId, context] : contexts_) action(context.get());
  }
  // Nothing until contextFor() made it.
  WebKitWebContext* existing(ProfileId profileId) const;
  // Whose context it is; nothing for one this did not make.
  std::optional<ProfileId> profileOf(WebKitWebContext* context) const;

 private:
  const WebProcessMemoryLimit& memoryLimit_;
  Created created_;
  Created prepared_;
  std::map<ProfileId, GObjectPtr<WebKitWebContext>> contexts_;
};

}  // namespace quill
