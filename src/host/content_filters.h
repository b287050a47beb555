#pragma once

#include <webkit/webkit.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/async/event_loop.h"
#include "base/async/task.h"
#include "base/channel/profile_id.h"
#include "base/channel/webview_calls.h"
#include "base/utils/gobject_ptr.h"
#include "host/host_log.h"
#include "host/kept_filters_wait.h"

namespace quill {

using ContentFilterRef = std::shared_ptr<WebKitUserContentFilter>;

// The compiled filter lists and the content managers of the views they apply to. A list is
// loaded from the engine's store when that version was compiled before, and compiled from its
// JSON files otherwise, in the engine and off the main loop; until a version is ready, and when
// it fails, the list's previous version stays in force.
class ContentFilters {
 public:
  ContentFilters(EventLoop& loop, HostLog& log, std::string storeDirectory);
  ~ContentFilters();
  ContentFilters(const ContentFilters&) = delete;
  ContentFilters& operator=(const ContentFilters&) = delete;

  // $XDG_CACHE_HOME/quill-browser/content-filters
  static std::string defaultStoreDirectory();

  // The app is about to hand over the lists it kept: the views' loads wait until those the
  // store has compiled are in force (see KeptFiltersWait).
  void awaitKeptLists() { keptWait_.begin(); }
  void setLists(std::vector<ContentFilterList> lists);
  void setProfilesWithoutBlocking(std::vector<ProfileId> profileIds);
  bool blocks(ProfileId profileId) const { return !profilesWithout_.contains(profileId); }

  // Sites (with their subdomains) the profile's pages load without the lists.
  void setAllowedSites(ProfileId profileId, std::vector<std::string> sites);
  bool allowed(ProfileId profileId, const std::string& pageUrl) const;

  void attach(WebKitUserContentManager* contentManager, ProfileId profileId);
  void detach(WebKitUserContentManager* contentManager);
  // The view is about to load this address: the lists follow its site. Before the engine is
  // asked to load: once the load has started, frames, beacons and hidden elements would still
  // follow the lists as they were.
  void navigationStarting(WebKitUserContentManager* contentManager, const std::string& url);
  // The engine asks whether the main frame may show this response, or the main frame committed
  // it. A page that went elsewhere by itself (a link, a redirect) is known for certain no
  // sooner: the engine does not tell its navigation from a frame's. The response comes before
  // anything of its page is loaded, so all of that follows the new page's site.
  void pageReached(WebKitUserContentManager* contentManager, const std::string& url);
  // The user followed a link or sent a form in the page: its site's lists are taken from the
  // engine's decision on, since the page's own request and its hidden elements follow the
  // lists as they are then. The engine does not say whether the main frame or a frame goes:
  // a frame's response puts the page's lists back.
  void linkFollowed(WebKitUserContentManager* contentManager, const std::string& url);
  // A frame's own document arrived (not the main frame's).
  void frameReached(WebKitUserContentManager* contentManager, const std::string& url);
  // Runs the view's load now, or once the kept lists are in force (for a profile that blocks).
  void loadWhenInForce(WebKitUserContentManager* contentManager, std::function<void()> load);
  // The view's load that waits for the lists is not wanted any more; false when none waits.
  bool dropWaitingLoad(WebKitUserContentManager* contentManager) {
    return keptWait_.forget(contentManager);
  }
  // The view's next page loads without the lists, once.
  void skipNextNavigation(WebKitUserContentManager* contentManager);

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
    std::string pageUrl;
    // Where the user's link leads, until the engine tells whose it was.
    std::string linkUrl;
    bool skipNext = false;
    bool skipping = false;
    std::optional<bool> filtered;  // what the content manager has now
  };

  Task<void> bringIntoForce(ContentFilterList list);
  // None when the store has not compiled it.
  Task<ContentFilterRef> lookUp(std::string identifier);
  Task<ContentFilterRef> compile(std::string identifier, std::string partFile);
  Task<void> removeStaleVersions();
  // Only when what the view should have changed, unless the lists themselves did.
  void applyTo(WebKitUserContentManager* contentManager, Attached& attached, bool listsChanged);
  void applyToAll(bool listsChanged);

  HostLog& log_;
  GObjectPtr<WebKitUserContentFilterStore> store_;
  KeptFiltersWait keptWait_;
  std::map<std::string, InForce> inForce_;
  // The version each key was last asked for, so that a slower, older compile never wins.
  std::map<std::string, std::string> wanted_;
  std::set<ProfileId> profilesWithout_;
  std::map<WebKitUserContentManager*, Attached> attached_;
  std::map<ProfileId, std::vector<std::string>> allowedSites_;
  std::function<void(const std::string&, bool)> settled_;
  std::size_t compiledParts_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quill
