/*
 * Keeps visited addresses in memory, reads and writes them as JSON through a FileQueue, and cuts
 * them down to limits of number and size. HistoryData holds the entries, their ascending insertion
 * numbers, an index from address to insertion number, and a running estimate of the file size; all
 * four must change together. Loading builds such a history with put, while saving formats a flat
 * copy of it on the file worker. The functions that drop entries go through remove or retain,
 * which keep the four in step, and most of them hand back what they took out.
 */
#include "core/config/history_store.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <system_error>
#include <unordered_set>

#include "base/utils/debug_log.h"
#include "base/utils/files.h"
#include "base/utils/json_text.h"
#include "base/utils/text.h"
#include "base/utils/url_utils.h"
#include "core/config/settings_loader.h"
#include "core/config/stored_url_limit.h"
#include "core/config/unreadable_file.h"

namespace quill {
namespace {

// A missing or null number counts as 0. A value of another type throws, which makes
// parseHistoryText give up the whole file.
std::int64_t numberOrZero(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return 0;
  if (!it->is_number()) throw std::invalid_argument(std::string(key) + " is not a number");
  return saturatedInteger(*it);
}

// Start of the UTF-8 sequence that holds byte `position`.
std::size_t sequenceStart(const std::string& text, std::size_t position) {
  while (position > 0 && (static_cast<unsigned char>(text[position]) & 0xC0) == 0x80) --position;
  return position;
}

// Decodes the sequence that starts at `position`. For the bytes E2 82 AC, `extra` is 2 and the
// lead keeps its low bits, 2; the next two bytes make that 0x82 and then 0x20AC. The loop stops at
// the end of the text, so a sequence cut short gives a partial value instead of a read past the
// end.
char32_t codePointAt(const std::string& text, std::size_t position) {
  const auto lead = static_cast<unsigned char>(text[position]);
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int i = 1; i <= extra && position + i < text.size(); ++i)
    value = (value << 6) | (static_cast<unsigned char>(text[position + i]) & 0x3F);
  return value;
}

// The entries in a few flat arrays: copied in a few milliseconds also for a full history, where a
// copy of the entries, one allocation per address, takes tens.
class FlatHistory {
 public:
  // Each "ends" array holds the offset just past an entry's piece. Addresses of 20 and 25 bytes
  // give the ends 20 and 45, so the second address is bytes 20 to 44.
  explicit FlatHistory(const std::deque<HistoryEntry>& entries) {
    std::size_t urlBytes = 0;
    for (const HistoryEntry& entry : entries) urlBytes += entry.url.size();
    urls_.reserve(urlBytes);
    for (auto* list : {&urlEnds_, &profileEnds_, &titleEnds_}) list->reserve(entries.size());
    for (auto* list : {&counts_, &lastVisited_}) list->reserve(entries.size());
    profiles_.reserve(entries.size());
    for (const HistoryEntry& entry : entries) {
      urls_ += entry.url;
      urlEnds_.push_back(urls_.size());
      titles_ += entry.title;
      titleEnds_.push_back(titles_.size());
      counts_.push_back(entry.count);
      lastVisited_.push_back(entry.lastVisited);
      if (entry.profiles)
        profiles_.insert(profiles_.end(), entry.profiles->begin(), entry.profiles->end());
      // An entry without a list needs its own mark: repeating the previous end would mean an empty
      // list, which is not the same as every profile.
      profileEnds_.push_back(entry.profiles ? profiles_.size() : kNoProfiles);
    }
  }

  Json toJson() const {
    Json list = Json::array();
    std::size_t urlStart = 0;
    std::size_t titleStart = 0;
    std::size_t profileStart = 0;
    for (std::size_t i = 0; i < counts_.size(); ++i) {
      HistoryEntry entry{urls_.substr(urlStart, urlEnds_[i] - urlStart), counts_[i],
                         lastVisited_[i], std::nullopt};
      urlStart = urlEnds_[i];
      entry.title = titles_.substr(titleStart, titleEnds_[i] - titleStart);
      titleStart = titleEnds_[i];
      // A marked entry added nothing to profiles_, so profileStart stays where it is for the next
      // entry that has a list.
      if (profileEnds_[i] != kNoProfiles) {
        entry.profiles = std::vector<std::int64_t>(
            profiles_.begin() + static_cast<std::ptrdiff_t>(profileStart),
            profiles_.begin() + static_cast<std::ptrdiff_t>(profileEnds_[i]));
        profileStart = profileEnds_[i];
      }
      list.push_back(entry.toJson());
    }
    return Json{{"entries", std::move(list)}};
  }

 private:
  static constexpr std::size_t kNoProfiles = static_cast<std::size_t>(-1);
  std::string urls_;
  std::vector<std::size_t> urlEnds_;
  std::string titles_;
  std::vector<std::size_t> titleEnds_;
  std::vector<std::int64_t> counts_;
  std::vector<std::int64_t> lastVisited_;
  std::vector<std::int64_t> profiles_;
  std::vector<std::size_t> profileEnds_;
};

// Up to this many entries over the limit are found one pass each instead of by ordering them all.
constexpr std::size_t kFewRemovals = 4;

// An entry's braces, keys, indentation, a visit count and time of usual length and two
// profiles, as formatJson() lays them out.
constexpr std::size_t kEntryFieldBytes = 160;
// The title's key, its indentation and line.
constexpr std::size_t kTitleFieldBytes = 16;

}  // namespace

HistoryEntry HistoryEntry::fromJson(const Json& object) {
  HistoryEntry entry;
  auto url = object.find("url");
  // A missing or null address becomes empty, and parseHistoryText skips such entries.
  entry.url = url == object.end() || url->is_null() ? "" : jsonTextForm(*url);
  entry.count = numberOrZero(object, "count");
  entry.lastVisited = numberOrZero(object, "lastVisited");
  // Added later, so it never makes a file unreadable: anything but a list of numbers reads as
  // "every profile", as does an empty list (no entry is hidden from everyone).
  auto profiles = object.find("profiles");
  if (profiles != object.end() && profiles->is_array()) {
    std::vector<std::int64_t> ids;
    for (const Json& id : *profiles) {
      if (id.is_number()) ids.push_back(saturatedInteger(id));
    }
    // visitedBy and addProfile search the list by bisection, so it must be ascending and without
    // duplicates: [3, 1, 3] becomes [1, 3].
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (!ids.empty()) entry.profiles = std::move(ids);
  }
  auto title = object.find("title");
  if (title != object.end() && title->is_string())
    entry.title = truncatedUtf8(title->get<std::string>(), kMaxHistoryTitleBytes);
  return entry;
}

Json HistoryEntry::toJson() const {
  Json object{{"url", url}, {"count", count}, {"lastVisited", lastVisited}};
  // An empty list would be read back as "every profile", so an entry whose list runs empty has to
  // be removed instead of saved, as forgetProfiles does.
  if (profiles) object["profiles"] = *profiles;
  if (!title.empty()) object["title"] = title;
  return object;
}

bool HistoryEntry::visitedBy(std::int64_t profileId) const {
  return !profiles || std::binary_search(profiles->begin(), profiles->end(), profileId);
}

void HistoryEntry::addProfile(std::int64_t profileId) {
  // No list already covers every profile; starting one here would narrow the entry to this profile
  // alone.
  if (!profiles) return;
  auto at = std::lower_bound(profiles->begin(), profiles->end(), profileId);
  if (at == profiles->end() || *at != profileId) profiles->insert(at, profileId);
}

// The pointer leads into the deque, so it must not be used after a remove or retain. Callers
// writing through it must leave the url alone, because the index is keyed by it, and change the
// title through setTitle, which keeps the size sum right.
HistoryEntry* HistoryData::find(const std::string& url) {
  auto it = index_.find(url);
  return it == index_.end() ? nullptr : &entries_[positionOf(it->second)];
}

const HistoryEntry* HistoryData::find(const std::string& url) const {
  auto it = index_.find(url);
  return it == index_.end() ? nullptr : &entries_[positionOf(it->second)];
}

// The title is cut before anything is measured, so the size added is that of the entry as stored.
void HistoryData::put(HistoryEntry entry) {
  if (entry.title.size() > kMaxHistoryTitleBytes)
    entry.title = truncatedUtf8(entry.title, kMaxHistoryTitleBytes);
  if (HistoryEntry* existing = find(entry.url)) {
    // Both sizes are taken before the move, while the old entry and the new one are still whole.
    formattedBytes_ =
        formattedBytes_ - formattedHistoryEntryBytes(*existing) + formattedHistoryEntryBytes(entry);
    *existing = std::move(entry);
    return;
  }
  // The address goes into the index and the size sum before the entry is moved from. Numbers only
  // grow, which keeps ordinals_ ascending for positionOf.
  index_[entry.url] = nextOrdinal_;
  ordinals_.push_back(nextOrdinal_++);
  formattedBytes_ += formattedHistoryEntryBytes(entry);
  entries_.push_back(std::move(entry));
}

bool HistoryData::remove(const std::string& url) {
  auto it = index_.find(url);
  if (it == index_.end()) return false;
  // The position is worked out first, because erasing from the index invalidates `it`.
  const auto at = static_cast<std::ptrdiff_t>(positionOf(it->second));
  index_.erase(it);
  formattedBytes_ -= formattedHistoryEntryBytes(entries_[static_cast<std::size_t>(at)]);
  entries_.erase(entries_.begin() + at);
  ordinals_.erase(ordinals_.begin() + at);
  return true;
}

bool HistoryData::setTitle(const std::string& url, std::string_view title) {
  HistoryEntry* entry = find(url);
  if (!entry) return false;
  std::string cut = truncatedUtf8(title, kMaxHistoryTitleBytes);
  // The comparison is with the cut title, so a long title that differs only beyond the limit
  // counts as no change.
  if (entry->title == cut) return false;
  formattedBytes_ -= formattedHistoryEntryBytes(*entry);
  entry->title = std::move(cut);
  formattedBytes_ += formattedHistoryEntryBytes(*entry);
  return true;
}

// nextOrdinal_ runs on: the numbers need to ascend, not to start at 0.
void HistoryData::clear() {
  entries_.clear();
  ordinals_.clear();
  index_.clear();
  formattedBytes_ = 0;
}

std::size_t formattedHistoryEntryBytes(const std::string& url) {
  return formattedStringBytes(url) + kEntryFieldBytes;
}

// An entry without a title pays nothing for one, as toJson() leaves the key out.
std::size_t formattedHistoryEntryBytes(const HistoryEntry& entry) {
  const std::size_t urlBytes = formattedHistoryEntryBytes(entry.url);
  return entry.title.empty() ? urlBytes
                             : urlBytes + formattedStringBytes(entry.title) + kTitleFieldBytes;
}

// Finds the entry's place by bisection, so removals need no update of the index. When the second
// of the entries numbered 0, 1, 2 goes, the numbers left are 0 and 2, and number 2 is now found at
// position 1.
std::size_t HistoryData::positionOf(std::uint64_t ordinal) const {
  return static_cast<std::size_t>(std::lower_bound(ordinals_.begin(), ordinals_.end(), ordinal) -
                                  ordinals_.begin());
}

Json HistoryData::toJson() const {
  Json list = Json::array();
  for (const HistoryEntry& entry : entries_) list.push_back(entry.toJson());
  return Json{{"entries", std::move(list)}};
}

std::string historyPath() {
  return settingsDirectory() + "/history.json";
}

Task<void> readHistoryThen(FileQueue& files,
                           std::function<void(std::optional<std::string>)> process) {
  // Named, not made in the co_await: GCC 12 destroys such temporaries twice.
  const std::string path = historyPath();
  // A co_await may not stand in a catch handler, so the handler only notes the message and the
  // file is dealt with after it.
  std::string problem;
  try {
    co_await files.readThen(path, std::move(process));
  } catch (const std::system_error& error) {
    problem = error.what();
  }
  if (!problem.empty()) co_await keepUnreadableFile(files, "[History]", path, problem);
}

Task<HistoryData> loadHistory(FileQueue& files) {
  // Shared between this coroutine and the closure that fills it on the file worker. If the file
  // cannot be read, the closure's result never arrives and the history stays empty.
  auto history = std::make_shared<HistoryData>();
  std::function<void(std::optional<std::string>)> parse =
      [history](std::optional<std::string> text) { *history = parseHistoryText(text); };
  co_await readHistoryThen(files, std::move(parse));
  co_return std::move(*history);
}

HistoryData parseHistoryText(const std::optional<std::string>& text, std::string* problem) {
  HistoryData history;
  const JsonFileContent content = parseJsonObjectText(text);
  if (content.status != JsonFileContent::Status::object) {
    if (problem) *problem = jsonObjectProblem(content);
    return history;
  }
  auto entries = content.object.find("entries");
  // An object without a list of entries gives an empty history and reports no problem.
  if (entries == content.object.end() || !entries->is_array()) return history;
  try {
    for (const Json& element : *entries) {
      if (!element.is_object()) continue;
      HistoryEntry entry = HistoryEntry::fromJson(element);
      // An address that occurs twice keeps its first position and takes the values of its last
      // occurrence.
      if (!entry.url.empty()) history.put(std::move(entry));
    }
  } catch (const std::invalid_argument& error) {
    if (problem) *problem = error.what();
    // One bad number discards the entries already read as well; the result is the full list or
    // nothing.
    return HistoryData{};
  }
  return history;
}

Task<void> saveHistory(FileQueue& files, const HistoryData& history) {
  // Formatting a full history takes a hundred milliseconds and more: the worker does it from a
  // flat copy, which takes a few.
  auto snapshot = std::make_shared<const FlatHistory>(history.entries());
  // The worker reads only the snapshot, so the history may change while the file is being written.
  // The closure holds it by pointer because copying a std::function copies what it captures.
  std::function<std::string()> produce = [snapshot] { return formatJson(snapshot->toJson()); };
  const std::string path = historyPath();
  co_await files.writeProduced(path, std::move(produce));
}

Task<void> clearHistory(FileQueue& files) {
  co_await files.remove(historyPath());
}

std::string normalizeHistoryUrl(const std::string& url) {
  std::string text(trimWhitespace(url));
  if (text.empty()) return {};
  // Cut before parsing, so that an address that does not parse loses its fragment too.
  if (const std::size_t hash = text.find('#'); hash != std::string::npos) text.erase(hash);
  const auto uri = parseUri(text);
  if (!uri) return text;
  std::string normalised = formatUriWithoutFragment(*uri);
  if (!normalised.empty() && normalised.back() == '#') normalised.pop_back();
  return normalised;
}

// Forgetting profile 2 turns the list [1, 2] into [1] and removes an entry with the list [2].
// Entries without a list belong to every profile and stay untouched.
bool forgetProfiles(HistoryData& history, const std::vector<std::int64_t>& profileIds) {
  bool changed = false;
  history.retain([&](HistoryEntry& entry) {
    if (!entry.profiles) return true;
    changed |= std::erase_if(*entry.profiles, [&](std::int64_t id) {
                 return std::find(profileIds.begin(), profileIds.end(), id) != profileIds.end();
               }) > 0;
    return !entry.profiles->empty();
  });
  return changed;
}

std::vector<HistoryEntry> trimHistory(HistoryData& history, std::int64_t maxEntries) {
  std::vector<HistoryEntry> removed;
  // A limit of 0 or less means no trimming, not an empty history.
  if (maxEntries <= 0 || static_cast<std::int64_t>(history.size()) <= maxEntries) return removed;
  const std::size_t removeCount = history.size() - static_cast<std::size_t>(maxEntries);
  // The oldest entries go; equal times by address.
  auto older = [](const HistoryEntry& a, const HistoryEntry& b) {
    if (a.lastVisited != b.lastVisited) return a.lastVisited < b.lastVisited;
    return a.url < b.url;
  };
  const auto& entries = history.entries();
  // With a limit of 1000, a history of 1003 entries takes three passes here, while one of 1005
  // goes on to the partial ordering below.
  if (removeCount <= kFewRemovals) {
    // A visit to a new address in a full history drops one entry: one pass finds it, and the
    // rest of the history stays where it is.
    for (std::size_t i = 0; i < removeCount; ++i) {
      // The entry is copied out before remove() destroys it, and the address passed on is the
      // copy's.
      removed.push_back(*std::min_element(entries.begin(), entries.end(), older));
      history.remove(removed.back().url);
    }
    return removed;
  }
  std::vector<std::size_t> byAge(entries.size());
  std::iota(byAge.begin(), byAge.end(), std::size_t{0});
  // Puts the removeCount oldest positions in front without ordering them among themselves, which
  // is enough to pick them. The answer is therefore in no particular order on this path.
  std::nth_element(byAge.begin(), byAge.begin() + static_cast<std::ptrdiff_t>(removeCount - 1),
                   byAge.end(),
                   [&](std::size_t a, std::size_t b) { return older(entries[a], entries[b]); });
  std::unordered_set<std::string> removedUrls;
  for (std::size_t i = 0; i < removeCount; ++i) {
    removedUrls.insert(entries[byAge[i]].url);
    removed.push_back(entries[byAge[i]]);
  }
  // Matched by address, not by position: retain moves entries forward as it goes, so the positions
  // in byAge no longer hold.
  history.retain([&](const HistoryEntry& entry) { return !removedUrls.count(entry.url); });
  return removed;
}

bool enforceHistoryLimit(HistoryData& history, std::int64_t maxEntries) {
  return !trimHistory(history, maxEntries).empty();
}

std::vector<HistoryEntry> dropLargestBeyond(HistoryData& history, std::size_t budgetBytes) {
  std::vector<HistoryEntry> removed;
  // Longest address first; of equal ones the least recently visited.
  auto smaller = [](const HistoryEntry& a, const HistoryEntry& b) {
    // Only the address decides which entry goes, although titles count towards the size as well.
    if (a.url.size() != b.url.size()) return a.url.size() < b.url.size();
    return a.lastVisited > b.lastVisited;
  };
  const auto& entries = history.entries();
  // A visit that crosses the budget is made up for by a removal or two: one pass each.
  while (history.formattedBytes() > budgetBytes && removed.size() < kFewRemovals) {
    // An empty history counts 0 bytes, which is never above the budget, so there is an entry to
    // find here.
    removed.push_back(*std::max_element(entries.begin(), entries.end(), smaller));
    history.remove(removed.back().url);
  }
  if (history.formattedBytes() <= budgetBytes) return removed;
  std::vector<std::size_t> bySize(entries.size());
  std::iota(bySize.begin(), bySize.end(), std::size_t{0});
  // The arguments are swapped to put the largest first.
  std::sort(bySize.begin(), bySize.end(),
            [&](std::size_t a, std::size_t b) { return smaller(entries[b], entries[a]); });
  // The history's own sum does not change until retain runs, so a local total tells when enough
  // entries are marked. At 1000 bytes over budget, entries of 900 and 500 bytes are both marked
  // and the next one stays.
  std::size_t bytes = history.formattedBytes();
  std::unordered_set<std::string> removedUrls;
  for (std::size_t index : bySize) {
    if (bytes <= budgetBytes) break;
    bytes -= formattedHistoryEntryBytes(entries[index]);
    removedUrls.insert(entries[index].url);
    removed.push_back(entries[index]);
  }
  history.retain([&](const HistoryEntry& entry) { return !removedUrls.count(entry.url); });
  return removed;
}

std::vector<HistoryEntry> dropUnstorableEntries(HistoryData& history) {
  std::vector<HistoryEntry> removed;
  history.retain([&](const HistoryEntry& entry) {
    // An address of exactly the limit's length is kept.
    if (entry.url.size() <= kMaxHistoryUrlLength && !isInternalAddress(entry.url)) return true;
    removed.push_back(entry);
    return false;
  });
  return removed;
}

bool lessInUtf16(const std::string& a, const std::string& b) {
  const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (mismatch.second == b.end()) return false;  // b is a prefix of a, or equal
  if (mismatch.first == a.end()) return true;
  const std::size_t position = static_cast<std::size_t>(mismatch.first - a.begin());
  // The first differing byte may lie inside a character, so both sides step back to its start
  // before decoding.
  const char32_t x = codePointAt(a, sequenceStart(a, position));
  const char32_t y = codePointAt(b, sequenceStart(b, position));
  // UTF-8 bytes sort like code points; UTF-16 differs only where a character beyond U+FFFF
  // (a surrogate pair, D800..DFFF) meets one in U+E000..U+FFFF.
  const bool xSupplementary = x > 0xFFFF;
  const bool ySupplementary = y > 0xFFFF;
  if (xSupplementary != ySupplementary) {
    const char32_t bmp = xSupplementary ? y : x;
    // U+FFFD sorts before U+1F600 by bytes (EF against F0), but UTF-16 writes the latter as D83D
    // DE00, and D83D is below FFFD, so the supplementary character comes first. Below U+E000 the
    // byte order already agrees.
    if (bmp >= 0xE000) return xSupplementary;
  }
  // Compared as unsigned, because char may be signed and would then put bytes from 0x80 up before
  // ASCII.
  return static_cast<unsigned char>(*mismatch.first) < static_cast<unsigned char>(*mismatch.second);
}

// Sorts a copy, since the history itself must keep its insertion order. Addresses are unique in
// it, so the order leaves no ties and the result is the same each time.
std::vector<HistoryEntry> buildSortedHistoryEntries(const HistoryData& history) {
  std::vector<HistoryEntry> sorted(history.entries().begin(), history.entries().end());
  std::sort(sorted.begin(), sorted.end(), comesFirstInCompletion<HistoryEntry, HistoryEntry>);
  return sorted;
}

}  // namespace quill
