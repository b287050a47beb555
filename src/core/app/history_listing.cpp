#include "core/app/history_listing.h"

#include <glib.h>

#include <algorithm>

#include "base/utils/text.h"
#include "base/utils/url_utils.h"

namespace quill {
namespace {

std::string localDate(std::int64_t milliseconds) {
  GDateTime* time = g_date_time_new_from_unix_local(milliseconds / 1000);
  if (!time) return "";
  gchar* text = g_date_time_format(time, "%Y-%m-%d");
  std::string date = text ? text : "";
  g_free(text);
  g_date_time_unref(time);
  return date;
}

std::vector<std::string> wordsOf(std::string_view query) {
  std::vector<std::string> words;
  std::string word;
  for (char c : query) {
    if (g_ascii_isspace(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += g_ascii_tolower(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

bool containsFolded(std::string_view text, const std::string& lowerWord) {
  if (lowerWord.size() > text.size()) return false;
  for (std::size_t at = 0; at + lowerWord.size() <= text.size(); ++at) {
    if (g_ascii_strncasecmp(text.data() + at, lowerWord.data(), lowerWord.size()) == 0)
      return true;
  }
  return false;
}

}  // namespace

bool HistoryListing::matches(const HistoryEntry& entry, const std::vector<std::string>& words) {
  return std::all_of(words.begin(), words.end(), [&](const std::string& word) {
    return containsFolded(entry.title, word) || containsFolded(entry.url, word);
  });
}

std::vector<HistoryDay> HistoryListing::build(const HistoryData& history,
                                              std::optional<std::int64_t> profileId,
                                              std::string_view query) {
  const std::vector<std::string> words = wordsOf(query);
  std::vector<const HistoryEntry*> listed;
  for (const HistoryEntry& entry : history.entries()) {
    if (profileId && !entry.visitedBy(*profileId)) continue;
    if (matches(entry, words)) listed.push_back(&entry);
  }
  std::sort(listed.begin(), listed.end(), [](const HistoryEntry* a, const HistoryEntry* b) {
    if (a->lastVisited != b->lastVisited) return a->lastVisited > b->lastVisited;
    return a->url < b->url;
  });
  std::vector<HistoryDay> days;
  for (const HistoryEntry* entry : listed) {
    std::string date = localDate(entry->lastVisited);
    if (days.empty() || days.back().date != date) days.push_back({std::move(date), {}});
    days.back().visits.push_back(*entry);
  }
  return days;
}

std::string HistoryListing::siteOf(const std::string& url) {
  const auto uri = parseUri(url);
  if (!uri || uri->host.empty()) return "";
  std::string host = toLowerAscii(uri->host);
  if (host.starts_with("www.")) host.erase(0, 4);
  return host;
}

std::vector<std::string> HistoryListing::urlsOfDay(const std::vector<HistoryDay>& days,
                                                   const std::string& date) {
  std::vector<std::string> urls;
  for (const HistoryDay& day : days) {
    if (day.date != date) continue;
    for (const HistoryEntry& entry : day.visits) urls.push_back(entry.url);
  }
  return urls;
}

std::vector<std::string> HistoryListing::urlsOfSite(const HistoryData& history,
                                                    std::optional<std::int64_t> profileId,
                                                    const std::string& site) {
  std::vector<std::string> urls;
  if (site.empty()) return urls;
  for (const HistoryEntry& entry : history.entries()) {
    if (profileId && !entry.visitedBy(*profileId)) continue;
    if (siteOf(entry.url) == site) urls.push_back(entry.url);
  }
  return urls;
}

}  // namespace quill
