/*
 * Selects history entries by profile and query words, orders them latest first, and groups them by
 * local day. It also gathers the addresses of one listed day or one site, which callers use to
 * remove them. Matching folds ASCII letters only, on the query once and on the entries' text as it
 * is compared.
 */
#include "core/app/history_listing.h"

#include <glib.h>

#include <algorithm>

#include "base/utils/text.h"
#include "base/utils/url_utils.h"

namespace quill {
namespace {

// A local day: its date and where it starts and ends, so that the entries of a day (listed
// latest first) ask the time zone once, not once each.
struct LocalDay {
  // Empty when the day could not be worked out; holds() then refuses every time.
  std::string date;
  std::int64_t startMs = 0;
  std::int64_t endMs = 0;
  // The end is exclusive: a visit at exactly midnight belongs to the day that starts then.
  bool holds(std::int64_t ms) const { return !date.empty() && ms >= startMs && ms < endMs; }
};

LocalDay localDayOf(std::int64_t milliseconds) {
  LocalDay day;
  GDateTime* time = g_date_time_new_from_unix_local(milliseconds / 1000);
  if (!time) return day;
  gchar* text = g_date_time_format(time, "%Y-%m-%d");
  day.date = text ? text : "";
  g_free(text);
  GDateTime* start = g_date_time_new_local(g_date_time_get_year(time), g_date_time_get_month(time),
                                           g_date_time_get_day_of_month(time), 0, 0, 0);
  // Adds a calendar day, not 24 hours, so a day of 23 or 25 hours at a change of clocks still ends
  // at the next local midnight.
  GDateTime* end = start ? g_date_time_add_days(start, 1) : nullptr;
  if (start && end) {
    day.startMs = g_date_time_to_unix(start) * 1000;
    day.endMs = g_date_time_to_unix(end) * 1000;
  }
  for (GDateTime* each : {start, end, time}) {
    if (each) g_date_time_unref(each);
  }
  if (day.endMs <= day.startMs) day.date.clear();  // not reused: asked again for each entry
  return day;
}

// Splits at ASCII white space and lower-cases: " Git  Hub" gives "git" and "hub". A blank query
// gives no words.
std::vector<std::string> wordsOf(std::string_view query) {
  std::vector<std::string> words;
  std::string word;
  for (char c : query) {
    if (g_ascii_isspace(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has unspecified contents; clearing it makes the next word start empty.
      word.clear();
    } else {
      word += g_ascii_tolower(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// Bytes outside A to Z pass unchanged, so UTF-8 sequences stay intact, but "É" and "é" remain
// different.
char foldedAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Runs once per entry and word at every keystroke over a full history: a plain loop on the
// folded bytes, with no call per position.
bool containsFolded(std::string_view text, const std::string& lowerWord) {
  // Only the text's side is folded: the word must arrive in lower case, as wordsOf() leaves it, or
  // its capitals would match nothing.
  const auto found = std::search(text.begin(), text.end(), lowerWord.begin(), lowerWord.end(),
                                 [](char a, char b) { return foldedAscii(a) == b; });
  return found != text.end();
}

}  // namespace

// Every word must occur, but each may do so in either place: "quill docs" matches a page titled
// "Quill" whose address contains "docs". With no words, every entry matches.
bool HistoryListing::matches(const HistoryEntry& entry, const std::vector<std::string>& words) {
  return std::all_of(words.begin(), words.end(), [&](const std::string& word) {
    return containsFolded(entry.title, word) || containsFolded(entry.url, word);
  });
}

std::vector<HistoryDay> HistoryListing::build(const HistoryData& history,
                                              std::optional<std::int64_t> profileId,
                                              std::string_view query, std::size_t limit) {
  const std::vector<std::string> words = wordsOf(query);
  // Pointers into the history, so that sorting moves no entries; just those kept are copied into
  // the result.
  std::vector<const HistoryEntry*> listed;
  for (const HistoryEntry& entry : history.entries()) {
    if (profileId && !entry.visitedBy(*profileId)) continue;
    if (matches(entry, words)) listed.push_back(&entry);
  }
  const auto later = [](const HistoryEntry* a, const HistoryEntry* b) {
    if (a->lastVisited != b->lastVisited) return a->lastVisited > b->lastVisited;
    // Equal times fall back to the address, which keeps the order the same from one call to the
    // next.
    return a->url < b->url;
  };
  const std::size_t kept = std::min(limit, listed.size());
  // Orders just the part that is kept: with 5000 matches and a limit of 100, the other 4900 are
  // left unsorted and then dropped.
  std::partial_sort(listed.begin(), listed.begin() + static_cast<std::ptrdiff_t>(kept),
                    listed.end(), later);
  listed.resize(kept);
  std::vector<HistoryDay> days;
  LocalDay day;
  for (const HistoryEntry* entry : listed) {
    if (!day.holds(entry->lastVisited)) {
      day = localDayOf(entry->lastVisited);
    }
    const std::string& date = day.date;
    // Latest first puts a day's visits next to each other, so comparing with the last group is
    // enough.
    if (days.empty() || days.back().date != date) days.push_back({date, {}});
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
  // siteOf() answers an empty text for addresses without a host, so an empty site would otherwise
  // gather all of those.
  if (site.empty()) return urls;
  for (const HistoryEntry& entry : history.entries()) {
    if (profileId && !entry.visitedBy(*profileId)) continue;
    if (siteOf(entry.url) == site) urls.push_back(entry.url);
  }
  return urls;
}

}  // namespace quill
