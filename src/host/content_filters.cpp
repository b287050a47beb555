/*
 * Keeps the compiled filter lists and puts them on the content managers of the attached views that
 * should be filtered. setLists starts a bringIntoForce coroutine per new or changed list: it looks
 * the parts up in the store, compiles the missing ones, swaps the version into inForce_ and
 * reapplies. Navigation calls record where a view is or is heading, and applyTo decides from that,
 * the profile and the allowed sites. keptWait_ holds back loads during the lookups. Coroutines may
 * outlive the object, hence the shared alive flag.
 */
#include "host/content_filters.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "base/async/completion.h"
#include "base/async/run_without_waiting.h"
#include "base/utils/text.h"

namespace quill {
namespace {

// Lower-cased to compare with the allowed sites, which are stored that way; an address that does
// not parse or has no host gives an empty string.
std::string hostOf(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return "";
  std::string host = toLowerAscii(g_uri_get_host(uri) ? g_uri_get_host(uri) : "");
  g_uri_unref(uri);
  return host;
}

ContentFilterRef adoptFilter(WebKitUserContentFilter* filter) {
  return ContentFilterRef(filter, [](WebKitUserContentFilter* owned) {
    if (owned) webkit_user_content_filter_unref(owned);
  });
}

// Key ads, version 7, part 0 gives ads-7-0. removeStaleVersions matches on this shape, so the two
// have to change together.
std::string partIdentifier(const ContentFilterList& list, std::size_t part) {
  return list.key + "-" + list.version + "-" + std::to_string(part);
}

// What a store call gave: the filter, or the engine's reason.
struct StoreOutcome {
  ContentFilterRef filter;
  std::string failure;
};

using FilterFinish = WebKitUserContentFilter* (*)(WebKitUserContentFilterStore*, GAsyncResult*,
                                                  GError**);

// One callback serves both loading and saving, with the matching finish function as template
// argument. The data pointer is a heap copy of the awaited Completion, which the callback owns and
// frees.
template <FilterFinish finish>
void filterArrived(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Completion<StoreOutcome>> outcome(static_cast<Completion<StoreOutcome>*>(data));
  GError* error = nullptr;
  WebKitUserContentFilter* filter =
      finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
  GErrorPtr failure(error);
  outcome->resolve({adoptFilter(filter), failure ? failure->message : ""});
}

}  // namespace

namespace {
// The store maps what it compiled before in a fraction of a second; one that takes longer
// than this is broken, and the start goes on without it.
constexpr Milliseconds kKeptListsBound{2000};
}  // namespace

ContentFilters::ContentFilters(EventLoop& loop, HostLog& log, std::string storeDirectory)
    : log_(log),
      store_(webkit_user_content_filter_store_new(storeDirectory.c_str())),
      keptWait_(loop, log, kKeptListsBound) {}

ContentFilters::~ContentFilters() {
  *alive_ = false;
  // Managers still listed here are used once more, so a view's manager has to be detached before
  // it goes away.
  for (const auto& [contentManager, attached] : attached_)
    webkit_user_content_manager_remove_all_filters(contentManager);
}

std::string ContentFilters::defaultStoreDirectory() {
  // The environment as it is now: GLib's own answer is fixed at its first call.
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && *cache) return std::string(cache) + "/quill-browser/content-filters";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : g_get_home_dir()) +
         "/.cache/quill-browser/content-filters";
}

// Takes the complete set of lists; those not named go out of force at once. With ads 1 and social
// 3 in force, a call with just ads 2 drops social, keeps ads 1 filtering and loads ads 2.
void ContentFilters::setLists(std::vector<ContentFilterList> lists) {
  std::set<std::string> keys;
  for (const ContentFilterList& list : lists) keys.insert(list.key);
  const std::size_t before = inForce_.size();
  std::erase_if(inForce_, [&](const auto& entry) { return !keys.contains(entry.first); });
  std::erase_if(wanted_, [&](const auto& entry) { return !keys.contains(entry.first); });
  applyToAll(inForce_.size() != before);
  std::set<std::string> coming;
  for (const ContentFilterList& list : lists) {
    const auto current = inForce_.find(list.key);
    if (current == inForce_.end() || current->second.version != list.version)
      coming.insert(list.key);
  }
  // The wait learns which lists to expect before their loading starts, so a list that reports back
  // early is already known to it.
  keptWait_.awaitLists(coming);
  for (ContentFilterList& list : lists) {
    if (!coming.contains(list.key)) continue;
    wanted_[list.key] = list.version;
    const std::string key = list.key;
    runWithoutWaiting(bringIntoForce(std::move(list)), "Loading the filter list " + key);
  }
}

void ContentFilters::setProfilesWithoutBlocking(std::vector<ProfileId> profileIds) {
  profilesWithout_ = std::set<ProfileId>(profileIds.begin(), profileIds.end());
  applyToAll(false);
}

void ContentFilters::setAllowedSites(ProfileId profileId, std::vector<std::string> sites) {
  for (std::string& site : sites) site = toLowerAscii(site);
  allowedSites_[profileId] = std::move(sites);
  applyToAll(false);
}

// A site covers its own host and the hosts below it: shop.test allows shop.test and m.shop.test,
// but not myshop.test, because of the added dot.
bool ContentFilters::allowed(ProfileId profileId, const std::string& pageUrl) const {
  const auto sites = allowedSites_.find(profileId);
  if (sites == allowedSites_.end() || sites->second.empty()) return false;
  const std::string host = hostOf(pageUrl);
  if (host.empty()) return false;
  return std::any_of(sites->second.begin(), sites->second.end(), [&](const std::string& site) {
    return !site.empty() && (host == site || host.ends_with("." + site));
  });
}

// Attaching a known manager again starts its state afresh. With no page address yet no site can
// match, so the profile alone decides about the first filters.
void ContentFilters::attach(WebKitUserContentManager* contentManager, ProfileId profileId) {
  Attached& attached = attached_[contentManager] = Attached{profileId, {}, {}, false, false, {}};
  applyTo(contentManager, attached, false);
}

void ContentFilters::detach(WebKitUserContentManager* contentManager) {
  keptWait_.forget(contentManager);
  attached_.erase(contentManager);
}

void ContentFilters::loadWhenInForce(WebKitUserContentManager* contentManager,
                                     std::function<void()> load) {
  const auto found = attached_.find(contentManager);
  if (found == attached_.end() || !blocks(found->second.profileId)) {
    load();
    return;
  }
  keptWait_.loadWhenDone(contentManager, std::move(load));
}

void ContentFilters::navigationStarting(WebKitUserContentManager* contentManager,
                                        const std::string& url) {
  auto found = attached_.find(contentManager);
  if (found == attached_.end()) return;
  Attached& attached = found->second;
  attached.pageUrl = url;
  attached.linkUrl.clear();
  // Uses up the request made by skipNextNavigation: this navigation goes without the lists, the
  // next one has them again unless asked anew.
  attached.skipping = std::exchange(attached.skipNext, false);
  applyTo(contentManager, attached, false);
}

void ContentFilters::pageReached(WebKitUserContentManager* contentManager, const std::string& url) {
  auto found = attached_.find(contentManager);
  if (found == attached_.end()) return;
  Attached& attached = found->second;
  attached.linkUrl.clear();
  // What the app started is in place already; so is a page loaded without the lists.
  if (attached.pageUrl == url) {
    applyTo(contentManager, attached, false);
    return;
  }
  // Another page (a link, a redirect): a reload without the lists was for the page before.
  attached.skipping = false;
  attached.pageUrl = url;
  applyTo(contentManager, attached, false);
}

// While a link is pending, its target counts instead of the current page, so the filters already
// suit the destination. The page address is kept, to fall back on if the page stays.
void ContentFilters::linkFollowed(WebKitUserContentManager* contentManager,
                                  const std::string& url) {
  auto found = attached_.find(contentManager);
  if (found == attached_.end()) return;
  found->second.linkUrl = url;
  applyTo(contentManager, found->second, false);
}

// When the pending link has led into a frame, the page around it remains and its own rules apply
// again. Addresses other than the pending link are ignored.
void ContentFilters::frameReached(WebKitUserContentManager* contentManager,
                                  const std::string& url) {
  auto found = attached_.find(contentManager);
  if (found == attached_.end() || found->second.linkUrl != url) return;
  found->second.linkUrl.clear();
  applyTo(contentManager, found->second, false);
}

void ContentFilters::skipNextNavigation(WebKitUserContentManager* contentManager) {
  auto found = attached_.find(contentManager);
  if (found != attached_.end()) found->second.skipNext = true;
}

std::size_t ContentFilters::filtersInForce() const {
  std::size_t count = 0;
  for (const auto& [key, list] : inForce_) count += list.parts.size();
  return count;
}

Task<void> ContentFilters::bringIntoForce(ContentFilterList list) {
  // This copy lives in the coroutine frame and can be read after the object is gone. It has to be
  // checked after a wait, before members are touched again.
  const std::shared_ptr<bool> alive = alive_;
  const auto superseded = [this, &list] {
    const auto wanted = wanted_.find(list.key);
    return wanted == wanted_.end() || wanted->second != list.version;
  };
  // Every part from the store at once: that is what a start waits for.
  std::vector<Task<ContentFilterRef>> lookups;
  for (std::size_t part = 0; part < list.partFiles.size(); ++part)
    lookups.push_back(lookUp(partIdentifier(list, part)));
  InForce compiled{list.version, {}};
  for (Task<ContentFilterRef>& lookup : lookups) compiled.parts.push_back(co_await lookup);
  if (!*alive) co_return;
  std::string failure;
  // Fills the gaps the store left: with three parts and just the middle one missing, only that is
  // compiled. The first failure ends the loop.
  for (std::size_t part = 0; part < compiled.parts.size() && failure.empty(); ++part) {
    if (compiled.parts[part]) continue;
    // Compiling takes seconds: the start does not wait for it.
    keptWait_.listLookedUp(list.key);
    if (superseded()) break;
    try {
      compiled.parts[part] = co_await compile(partIdentifier(list, part), list.partFiles[part]);
    } catch (const std::exception& error) {
      failure = error.what();
    }
    if (!*alive) co_return;
  }
  // Superseded by a newer version, or the list was taken away meanwhile.
  if (superseded()) {
    // Tested before the failure, so a version no longer wanted ends without a log line or a
    // settled_ call. The wait is still told, so that it does not go on expecting this load.
    keptWait_.listLookedUp(list.key);
    co_return;
  }
  if (!failure.empty()) {
    log_.write("Filter list %s (version %s) stays at its previous version: %s", list.key.c_str(),
               list.version.c_str(), failure.c_str());
    keptWait_.listLookedUp(list.key);
    if (settled_) settled_(list.key, false);
    co_return;
  }
  // The version changes as a whole, once all its parts are there. The views get their filters
  // before the wait hears of it, so that a load let go now starts with them in place.
  inForce_[list.key] = std::move(compiled);
  applyToAll(true);
  keptWait_.listLookedUp(list.key);
  if (settled_) settled_(list.key, true);
  co_await removeStaleVersions();
}

// Its own store reference lets the lookup finish after the object is gone. A part the store cannot
// give comes back as an empty ref, which makes the caller compile it.
Task<ContentFilterRef> ContentFilters::lookUp(std::string identifier) {
  GObjectPtr<WebKitUserContentFilterStore> store(
      WEBKIT_USER_CONTENT_FILTER_STORE(g_object_ref(store_.get())));
  Completion<StoreOutcome> loaded;
  webkit_user_content_filter_store_load(store.get(), identifier.c_str(), nullptr,
                                        filterArrived<webkit_user_content_filter_store_load_finish>,
                                        new Completion<StoreOutcome>(loaded));
  const StoreOutcome outcome = co_await loaded;
  co_return outcome.filter;
}

Task<ContentFilterRef> ContentFilters::compile(std::string identifier, std::string partFile) {
  GObjectPtr<WebKitUserContentFilterStore> store(
      WEBKIT_USER_CONTENT_FILTER_STORE(g_object_ref(store_.get())));
  const std::shared_ptr<bool> alive = alive_;
  // The engine reads and compiles the file on its own threads.
  GObjectPtr<GFile> file(g_file_new_for_path(partFile.c_str()));
  Completion<StoreOutcome> saved;
  webkit_user_content_filter_store_save_from_file(
      store.get(), identifier.c_str(), file.get(), nullptr,
      filterArrived<webkit_user_content_filter_store_save_from_file_finish>,
      new Completion<StoreOutcome>(saved));
  const StoreOutcome outcome = co_await saved;
  if (!outcome.filter) throw std::runtime_error(partFile + ": " + outcome.failure);
  if (*alive) ++compiledParts_;
  co_return outcome.filter;
}

Task<void> ContentFilters::removeStaleVersions() {
  GObjectPtr<WebKitUserContentFilterStore> store(
      WEBKIT_USER_CONTENT_FILTER_STORE(g_object_ref(store_.get())));
  const std::shared_ptr<bool> alive = alive_;
  Completion<std::vector<std::string>> fetched;
  webkit_user_content_filter_store_fetch_identifiers(
      store.get(), nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Completion<std::vector<std::string>>> identifiers(
            static_cast<Completion<std::vector<std::string>>*>(data));
        gchar** names = webkit_user_content_filter_store_fetch_identifiers_finish(
            WEBKIT_USER_CONTENT_FILTER_STORE(source), result);
        std::vector<std::string> found;
        for (gchar** name = names; name && *name; ++name) found.emplace_back(*name);
        g_strfreev(names);
        identifiers->resolve(std::move(found));
      },
      new Completion<std::vector<std::string>>(fetched));
  const std::vector<std::string> identifiers = co_await fetched;
  if (!*alive) co_return;
  for (const std::string& identifier : identifiers) {
    // Compared with the wanted versions, so parts of a version still compiling are kept. With ads
    // at 2, ads-2-0 stays and ads-1-0 goes; the closing dash keeps 2 from matching ads-20-0.
    const bool current = std::any_of(wanted_.begin(), wanted_.end(), [&](const auto& entry) {
      return identifier.starts_with(entry.first + "-" + entry.second + "-");
    });
    if (current) continue;
    // The removals are not awaited, so each carries what its callback needs; the log pointer is
    // used only while alive still holds true.
    struct Removing {
      std::shared_ptr<bool> alive;
      HostLog* log;
    };
    webkit_user_content_filter_store_remove(
        store.get(), identifier.c_str(), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Removing> removing(static_cast<Removing*>(data));
          GError* error = nullptr;
          webkit_user_content_filter_store_remove_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source),
                                                         result, &error);
          GErrorPtr failure(error);
          // The next list that comes into force tries again.
          if (failure && *removing->alive)
            removing->log->write("Removing an old filter list failed: %s", failure->message);
        },
        new Removing{alive, &log_});
  }
}

void ContentFilters::applyTo(WebKitUserContentManager* contentManager, Attached& attached,
                             bool listsChanged) {
  // A reload without the lists was for its page, not for where its link leads.
  const bool following = !attached.linkUrl.empty();
  const std::string& site = following ? attached.linkUrl : attached.pageUrl;
  const bool filtered = blocks(attached.profileId) && (following || !attached.skipping) &&
                        !allowed(attached.profileId, site);
  // Nothing to do when the verdict is the same, unless new lists have to reach a view that is
  // filtered. An unfiltered view ignores a change of lists.
  if (attached.filtered == filtered && !(filtered && listsChanged)) return;
  attached.filtered = filtered;
  // Filters are replaced as a set: clearing first takes off versions no longer in force and avoids
  // adding the same part twice.
  webkit_user_content_manager_remove_all_filters(contentManager);
  if (!filtered) return;
  for (const auto& [key, list] : inForce_) {
    for (const ContentFilterRef& part : list.parts)
      webkit_user_content_manager_add_filter(contentManager, part.get());
  }
}

void ContentFilters::applyToAll(bool listsChanged) {
  for (auto& [contentManager, attached] : attached_)
    applyTo(contentManager, attached, listsChanged);
}

}  // namespace quill
