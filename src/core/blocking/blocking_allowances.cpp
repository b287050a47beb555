/*
 * Keeps, for each profile, the sites exempt from blocking, and brings memory, file and web view
 * host into line. load() fills `sites_` from the JSON file and gives the lists to the host. Later
 * edits go through changed(), which updates the document, starts the save, tells the host and
 * notifies listeners. `document_` holds the whole file, including keys not used here, so a save
 * writes them back.
 */
#include "core/blocking/blocking_allowances.h"

#include <glib.h>

#include <algorithm>

#include "base/async/run_without_waiting.h"
#include "base/utils/debug_log.h"
#include "base/utils/text.h"
#include "core/config/settings_loader.h"

namespace quill {
namespace {

constexpr char kProfilesKey[] = "profiles";
// A page cannot make the user allow more than this, and a damaged file stays small in memory.
constexpr std::size_t kMostSitesPerProfile = 10000;

}  // namespace

std::optional<std::string> blockingSiteOf(const std::string& pageUrl) {
  GUri* uri = g_uri_parse(pageUrl.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return std::nullopt;
  const std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
  const std::string host = g_uri_get_host(uri) ? toLowerAscii(g_uri_get_host(uri)) : "";
  g_uri_unref(uri);
  if ((scheme != "http" && scheme != "https") || host.empty()) return std::nullopt;
  return host;
}

BlockingAllowances::BlockingAllowances(FileQueue& files, std::string path, WebViewHost& host)
    : files_(files), path_(std::move(path)), host_(host) {}

std::string BlockingAllowances::defaultPath() {
  return settingsDirectory() + "/blocking-exceptions.json";
}

Task<void> BlockingAllowances::load() {
  std::optional<std::string> text;
  try {
    text = co_await files_.read(path_);
  } catch (const std::exception& error) {
    debugLog(std::string("Blocking exceptions: the file cannot be read: ") + error.what());
  }
  if (text) {
    try {
      Json document = parseJsonText(*text);
      // A read error, damaged JSON or a top level that is not an object leaves `document_` the
      // empty object, and loading goes on with no sites.
      if (document.is_object()) document_ = std::move(document);
    } catch (const std::exception& error) {
      debugLog(std::string("Blocking exceptions: the file is damaged: ") + error.what());
    }
  }
  const Json& profiles = document_.contains(kProfilesKey) && document_[kProfilesKey].is_object()
                             ? document_[kProfilesKey]
                             : Json::object();
  for (const auto& [idText, list] : profiles.items()) {
    const std::optional<ProfileId> profileId = ProfileId::fromText(idText);
    // Entries with an unusable profile id or without a list are skipped in memory but stay in
    // `document_`.
    if (!profileId || !list.is_array()) continue;
    std::vector<std::string>& sites = sites_[*profileId];
    for (const Json& site : list) {
      if (site.is_string() && sites.size() < kMostSitesPerProfile)
        sites.push_back(toLowerAscii(site.get<std::string>()));
    }
  }
  for (const auto& [profileId, sites] : sites_) {
    runWithoutWaiting(host_.setBlockingAllowances({profileId, sites}),
                      "Handing the blocking exceptions to the host");
  }
  notifyListeners();
}

bool BlockingAllowances::allowed(ProfileId profileId, const std::string& pageUrl) const {
  const std::optional<std::string> site = blockingSiteOf(pageUrl);
  const auto sites = sites_.find(profileId);
  if (!site || sites == sites_.end()) return false;
  return std::any_of(sites->second.begin(), sites->second.end(), [&](const std::string& each) {
    // A listed site covers its subdomains. The added dot keeps "example.com" from matching
    // "notexample.com".
    return *site == each || site->ends_with("." + each);
  });
}

void BlockingAllowances::allow(ProfileId profileId, const std::string& pageUrl) {
  const std::optional<std::string> site = blockingSiteOf(pageUrl);
  // A page already covered by a parent site adds no entry of its own, so the list gains no
  // duplicates this way.
  if (!site || allowed(profileId, pageUrl)) return;
  std::vector<std::string>& sites = sites_[profileId];
  if (sites.size() >= kMostSitesPerProfile) return;
  sites.push_back(*site);
  changed(profileId);
}

void BlockingAllowances::blockAgain(ProfileId profileId, const std::string& site) {
  auto sites = sites_.find(profileId);
  if (sites == sites_.end()) return;
  // A page's address and the site itself both name it.
  const std::string name = blockingSiteOf(site).value_or(toLowerAscii(site));
  const auto before = sites->second.size();
  // Parent sites go too, or the page would stay allowed: blocking "news.example.com" also removes
  // "example.com". The reverse does not hold: blocking "example.com" leaves an entry for
  // "news.example.com" in place.
  std::erase_if(sites->second, [&](const std::string& each) {
    return name == each || name.ends_with("." + each);
  });
  if (sites->second.size() != before) changed(profileId);
}

void BlockingAllowances::changed(ProfileId profileId) {
  if (!document_.contains(kProfilesKey) || !document_[kProfilesKey].is_object())
    document_[kProfilesKey] = Json::object();
  // Replaces this profile's list only. When its last site is removed, the empty list is still
  // saved and sent, which is how the host learns that no exception is left.
  document_[kProfilesKey][profileId.text()] = sites_[profileId];
  // Neither the write nor the host is waited for, so listeners may hear of the change before the
  // file is saved.
  runWithoutWaiting(files_.write(path_, formatJson(document_)), "Saving the blocking exceptions");
  runWithoutWaiting(host_.setBlockingAllowances({profileId, sites_[profileId]}),
                    "Handing the blocking exceptions to the host");
  notifyListeners();
}

}  // namespace quill
