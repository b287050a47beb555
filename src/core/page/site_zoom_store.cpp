/*
 * Keeps a list of zoom choices in memory, ordered by when each was last made, and mirrors it to a
 * JSON file. A choice goes through remember() into the list and starts a delayed save; the text is
 * built from the list only when the write runs. load() has to finish before choices are scheduled
 * for saving, and it merges in those made while it was reading. After dispose() nothing more is
 * written.
 */
#include "core/page/site_zoom_store.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "base/utils/debug_log.h"
#include "base/utils/files.h"
#include "base/utils/json.h"
#include "base/utils/url_utils.h"
#include "core/config/settings_loader.h"
#include "core/config/unreadable_file.h"
#include "core/page/zoom_levels.h"

namespace quill {

SiteZoomStore::SiteZoomStore(EventLoop& loop, FileQueue& files, SaveTracker& saves,
                             Milliseconds saveDelay)
    : loop_(loop), files_(files), saves_(saves), saveDelay_(saveDelay) {}

std::string SiteZoomStore::path() {
  return settingsDirectory() + "/site-zoom.json";
}

std::string SiteZoomStore::siteOf(const std::string& url) {
  const std::optional<ParsedUri> uri = parseUri(url);
  // Other schemes and addresses without a host have no site, which callers see as an empty string.
  if (!uri || (uri->scheme != "http" && uri->scheme != "https") || uri->host.empty()) return "";
  return uri->port < 0 ? uri->host : uri->host + ":" + std::to_string(uri->port);
}

std::string SiteZoomStore::format(const std::deque<Entry>& entries) {
  Json sites = Json::array();
  for (const Entry& entry : entries)
    sites.push_back(
        Json{{"profileId", entry.profileId}, {"site", entry.site}, {"zoom", entry.level}});
  return formatJson(Json{{"sites", std::move(sites)}});
}

std::deque<SiteZoomStore::Entry> SiteZoomStore::parse(const std::optional<std::string>& text) {
  std::deque<Entry> entries;
  const JsonFileContent content = parseJsonObjectText(text);
  if (content.status != JsonFileContent::Status::object) return entries;
  auto sites = content.object.find("sites");
  if (sites == content.object.end() || !sites->is_array()) return entries;
  for (const Json& element : *sites) {
    if (!element.is_object()) continue;
    auto profile = element.find("profileId");
    auto site = element.find("site");
    auto zoom = element.find("zoom");
    // One bad element is skipped alone; the rest of the list still loads.
    if (profile == element.end() || !profile->is_number() || site == element.end() ||
        !site->is_string() || zoom == element.end() || !zoom->is_number())
      continue;
    const double level = zoom->get<double>();
    if (!std::isfinite(level) || site->get<std::string>().empty()) continue;
    entries.push_back(
        {saturatedInteger(*profile), site->get<std::string>(), ZoomLevels::clamped(level)});
  }
  while (entries.size() > kMaxSites) entries.pop_front();
  return entries;
}

Task<void> SiteZoomStore::load() {
  const std::string file = path();
  std::optional<std::string> text;
  std::string problem;
  try {
    text = co_await files_.read(file);
  } catch (const std::system_error& error) {
    problem = error.what();
  }
  // Handled out here because co_await is not allowed inside a catch block.
  if (problem.empty()) problem = jsonObjectProblem(text);
  if (!problem.empty()) {
    // Without text, parse() gives an empty list. The unreadable file is dealt with before
    // `loaded_` is set, so no scheduled save can overwrite it first.
    text.reset();
    co_await keepUnreadableFile(files_, "[Zoom]", file, problem);
  }
  if (disposed_) co_return;
  // Choices made during the read are set aside and put back on top of the file's entries, so they
  // replace the file's level for the same site and count as newest. The loop moves the entries'
  // contents but not the deque's size, so the check below still tells whether there were some.
  std::deque<Entry> chosenMeanwhile = std::move(entries_);
  entries_ = parse(text);
  loaded_ = true;
  for (Entry& entry : chosenMeanwhile) put(std::move(entry));
  if (!chosenMeanwhile.empty()) scheduleSave();
}

std::optional<double> SiteZoomStore::levelFor(std::int64_t profileId,
                                              const std::string& url) const {
  const std::string site = siteOf(url);
  if (site.empty()) return std::nullopt;
  // Searches from the newest end, so if the file listed a site twice, the later entry wins.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->profileId == profileId && it->site == site) return it->level;
  }
  return std::nullopt;
}

void SiteZoomStore::remember(std::int64_t profileId, const std::string& url, double level) {
  if (isPrivate_ && isPrivate_(profileId)) return;
  std::string site = siteOf(url);
  if (site.empty() || disposed_) return;
  put({profileId, std::move(site), ZoomLevels::clamped(level)});
  scheduleSave();
}

// Removing the old entry before appending keeps one per profile and site and makes it the newest:
// with a, b, c, choosing a again gives b, c, a. Past the limit, the front entry, chosen longest
// ago, goes.
void SiteZoomStore::put(Entry entry) {
  std::erase_if(entries_, [&](const Entry& existing) {
    return existing.profileId == entry.profileId && existing.site == entry.site;
  });
  entries_.push_back(std::move(entry));
  while (entries_.size() > kMaxSites) entries_.pop_front();
}

Task<void> SiteZoomStore::flush() {
  // No timer means no change is waiting; a save that failed earlier is still tried again.
  if (!saveTimer_ && !saves_.isFailing(path())) co_return;
  saveTimer_.reset();
  Task<void> saving = saves_.run(SavedData::siteZoom, path(), [this] { return writeNow(); });
  co_await saving;
}

Task<void> SiteZoomStore::clear() {
  // The timer goes first, or a pending save could bring the file back after its removal.
  saveTimer_.reset();
  entries_.clear();
  saves_.forget(path());
  co_await files_.remove(path());
}

void SiteZoomStore::dispose() {
  disposed_ = true;
  saveTimer_.reset();
}

void SiteZoomStore::scheduleSave() {
  // Before the file has been read, a save would replace it with the few choices made since.
  if (!loaded_ || disposed_) return;
  saveTimer_ = loop_.startTimer(saveDelay_, [this] {
    saveTimer_.reset();
    saves_.start(SavedData::siteZoom, path(), [this] { return writeNow(); });
  });
}

Task<void> SiteZoomStore::writeNow() {
  // A save started before dispose() may only get its turn afterwards.
  if (disposed_) co_return;
  co_await files_.write(path(), format(entries_));
}

}  // namespace quill
