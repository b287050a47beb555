#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/async/task.h"
#include "base/utils/file_queue.h"
#include "base/utils/files.h"
#include "base/utils/json.h"

namespace quill {

// The most the history may take in its file. Half the size the reader accepts: what the
// estimate of an entry leaves out (long visit counts, many profiles) fits in the other half, so
// the file written is always read back at the next start.
inline constexpr std::size_t kMaxHistoryFileBytes = 32 * 1024 * 1024;
static_assert(kMaxHistoryFileBytes <= kMaxReadableFileSize / 2);

// About what an entry takes in the file: its address at its longest escaped, and the other
// fields at a usual length. Counts the address alone; the entry's form below adds its title, and
// the history recounts an entry whose title changes, so that what an entry adds to a history's
// size is exactly what it takes away again.
std::size_t formattedHistoryEntryBytes(const std::string& url);
// The same with the entry's title, which may change over its lifetime.
struct HistoryEntry;
std::size_t formattedHistoryEntryBytes(const HistoryEntry& entry);

// Titles are cut to this: enough to recognise a page by in a list, and a full history of
// pages that set long titles still fits its file.
inline constexpr std::size_t kMaxHistoryTitleBytes = 160;

struct HistoryEntry {
  std::string url;
  std::int64_t count = 0;
  std::int64_t lastVisited = 0;  // milliseconds since the Unix epoch
  // The profiles that visited it, ascending ("profiles"); none: every profile, as for entries
  // of files written before profiles were recorded, when history was one list for all.
  std::optional<std::vector<std::int64_t>> profiles = std::nullopt;
  // The page's title at its latest visit ("title", added later: empty in older files).
  std::string title = {};

  static HistoryEntry fromJson(const Json& object);  // throws std::invalid_argument
  Json toJson() const;
  bool visitedBy(std::int64_t profileId) const;
  // Records a visit by the profile in the list (an entry of every profile stays so).
  void addProfile(std::int64_t profileId);
  bool operator==(const HistoryEntry&) const = default;
};

// Entries by URL in insertion order; an updated URL keeps its first position. The index maps a
// URL to its insertion number, which never changes: removing an entry of a full history
// (100,000 keys) moves entries but rehashes none.
class HistoryData {
 public:
  const std::deque<HistoryEntry>& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // The sum of formattedHistoryEntryBytes() over the entries.
  std::size_t formattedBytes() const { return formattedBytes_; }
  HistoryEntry* find(const std::string& url);
  const HistoryEntry* find(const std::string& url) const;
  // Replaces the value of an existing URL in place, or appends.
  void put(HistoryEntry entry);
  // Gives the URL's entry the title (cut to its limit); false when there is no entry or it
  // already has that title.
  bool setTitle(const std::string& url, std::string_view title);
  // Removes the URL's entry, false when there is none.
  bool remove(const std::string& url);
  // Keeps the entries for which `keep` is true.
  template <typename Keep>
  void retain(Keep keep) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (!keep(entries_[i])) {
        index_.erase(entries_[i].url);
        formattedBytes_ -= formattedHistoryEntryBytes(entries_[i]);
        continue;
      }
      if (kept != i) {
        entries_[kept] = std::move(entries_[i]);
        ordinals_[kept] = ordinals_[i];
      }
      ++kept;
    }
    entries_.resize(kept);
    ordinals_.resize(kept);
  }
  void clear();
  Json toJson() const;

 private:
  std::size_t positionOf(std::uint64_t ordinal) const;
  std::deque<HistoryEntry> entries_;
  // Each entry's insertion number, ascending like the entries.
  std::deque<std::uint64_t> ordinals_;
  std::unordered_map<std::string, std::uint64_t> index_;
  std::uint64_t nextOrdinal_ = 0;
  std::size_t formattedBytes_ = 0;
};

std::string historyPath();
// The history in a file's text (nothing: no file); empty when it cannot be read, and then
// `problem` learns why.
HistoryData parseHistoryText(const std::optional<std::string>& text,
                             std::string* problem = nullptr);
// Reads the history file and hands its text to `process` on the file worker (nothing: no file).
// Never fails: a file that cannot be read is kept beside (history.json.unreadable), logged and
// not processed.
Task<void> readHistoryThen(FileQueue& files,
                           std::function<void(std::optional<std::string>)> process);
// Never fails: a missing or malformed file gives an empty history.
Task<HistoryData> loadHistory(FileQueue& files);
Task<void> saveHistory(FileQueue& files, const HistoryData& history);
Task<void> clearHistory(FileQueue& files);

// The history key of a URL: trimmed, fragment cut, normalised, password masked; empty when
// nothing is left.
std::string normalizeHistoryUrl(const std::string& url);
// Takes the profiles out of every entry's list and removes the entries no profile is left in;
// true when anything changed.
bool forgetProfiles(HistoryData& history, const std::vector<std::int64_t>& profileIds);
// Removes the least recently visited entries beyond the limit and answers them.
std::vector<HistoryEntry> trimHistory(HistoryData& history, std::int64_t maxEntries);
// As trimHistory; true when it removed any.
bool enforceHistoryLimit(HistoryData& history, std::int64_t maxEntries);
// Removes the entries with the longest addresses until the history fits in `budgetBytes` and
// answers them: a page's giant addresses go, the ordinary history stays.
std::vector<HistoryEntry> dropLargestBeyond(HistoryData& history,
                                            std::size_t budgetBytes = kMaxHistoryFileBytes);
// Removes the entries that may not be kept and answers them: addresses over the history's
// length limit, and the browser's own pages.
std::vector<HistoryEntry> dropUnstorableEntries(HistoryData& history);
// UTF-16 code-unit order of two UTF-8 strings.
bool lessInUtf16(const std::string& a, const std::string& b);
// Completion order: most visits, then latest visit, then URL in UTF-16 code-unit order; true
// when `a` comes before `b` (anything with a count, a last visit and a URL).
template <typename A, typename B>
bool comesFirstInCompletion(const A& a, const B& b) {
  if (a.count != b.count) return a.count > b.count;
  if (a.lastVisited != b.lastVisited) return a.lastVisited > b.lastVisited;
  return lessInUtf16(a.url, b.url);
}
// The entries in completion order.
std::vector<HistoryEntry> buildSortedHistoryEntries(const HistoryData& history);

}  // namespace quill
