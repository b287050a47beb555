#pragma once

#include <webkit/webkit.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/async/task.h"
#include "base/channel/profile_id.h"
#include "base/channel/webview_calls.h"
#include "base/utils/gobject_ptr.h"
#include "host/host_log.h"

namespace quill {

using ContentFilterRef = std::shared_ptr<WebKitUserContentFilter>;

// The compiled filter lists and the content managers of the views they apply to. A list is
// loaded from the engine's store when that version was compiled before, and compiled from its
// JSON files otherwise, in the engine and off the main loop; until a version is ready, and when
// it fails, the list's previous version stays in force.
class ContentFilters {
 public:
  ContentFilters(HostLog& log, std::string storeDirectory);
  ~ContentFilters();
  ContentFilters(const ContentFilters&) = delete;
  ContentFilters& operator=(const ContentFilters&) = delete;

  // $XDG_CACHE_HOME/quill-browser/content-filters
  static std::string defaultStoreDirectory();

  void setLists(std::vector<ContentFilterList> lists);
  void setProfilesWithoutBlocking(std::vector<ProfileId> profileIds);
  bool blocks(ProfileId profileId) const { return !profilesWithout_.contains(profileId); }

  void attach(WebKitUserContentManager* contentManager, ProfileId profileId);
  void detach(WebKitUserContentManager* contentManager);
  // Until the view's next load: the page loads once as if no list existed.
  void suspendUntilNextLoad(WebKitUserContentManager* contentManager);
  void loadStarting(WebKitUserContentManager* contentManager);

  // Called whenever a list came into force, or failed and kept its previous version.
  void setListSettled(std::function<void(const std::string& key, bool compiled)> settled) {
    settled_ = std::move(settled);
  }
  std::size_t filtersInForce() const;
  // How many parts had to be compiled rather than loaded, since this was made.
  std::size_t compiledParts() const { return compiledParts_; }

 private:
  struct InForce {
    std::string version;
    std::vector<ContentFilterRef> parts;
  };
  struct Attached {
    ProfileId profileId;
    bool suspended = false;
  };

  Task<void> bringIntoForce(ContentFilterList list);
  Task<ContentFilterRef> loadOrCompile(std::string identifier, std::string partFile);
  Task<void> removeStaleVersions();
  void applyTo(WebKitUserContentManager* contentManager, const Attached& attached) const;
  void applyToAll() const;

  HostLog& log_;
  GObjectPtr<WebKitUserContentFilterStore> store_;
  std::map<std::string, InForce> inForce_;
  // The version each key was last asked for, so that a slower, older compile never wins.
  std::map<std::string, std::string> wanted_;
  std::set<ProfileId> profilesWithout_;
  std::map<WebKitUserContentManager*, Attached> attached_;
  std::function<void(const std::string&, bool)> settled_;
  std::size_t compiledParts_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quill
