#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/history_store.h"

namespace quill {

struct HistoryDay {
  std::string date;  // "2027-01-03", local time
  // Latest first.
  std::vector<HistoryEntry> visits;
};

// The history as the history view lists it: one profile's entries (every profile's when
// history is shared) that match what is typed in the title or the address, grouped by the local
// day of their latest visit, latest day first.
class HistoryListing {
 public:
  // The latest this many matches are listed: more than anyone scrolls through, few enough to
  // list at every keystroke.
  static constexpr std::size_t kMaxListed = 1000;

  // Every word of `query` must occur in the title or the address, letter case aside.
  static std::vector<HistoryDay> build(const HistoryData& history,
                                       std::optional<std::int64_t> profileId,
                                       std::string_view query, std::size_t limit = kMaxListed);
  static bool matches(const HistoryEntry& entry, const std::vector<std::string>& words);
  // "example.com" for any address of that host; empty for an address without one.
  static std::string siteOf(const std::string& url);
  // The addresses of the listed entries of the day, or of the site.
  static std::vector<std::string> urlsOfDay(const std::vector<HistoryDay>& days,
                                            const std::string& date);
  static std::vector<std::string> urlsOfSite(const HistoryData& history,
                                             std::optional<std::int64_t> profileId,
                                             const std::string& site);
};

}  // namespace quill
