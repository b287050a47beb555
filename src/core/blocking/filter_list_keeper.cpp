/*
 * Keeps translated filter lists on disk and publishes the files that make up the current set.
 * start reads the index of earlier runs, publishes what it names and then checks the sources, at
 * once and on a timer. For a source that is due, refresh gets the text and translate converts it
 * on a worker, publishes if it changed and saves the index. kept_ is the state they share; it is
 * changed on the loop's side, while workers get copies. A failure leaves the last good version in
 * place.
 */
#include "core/blocking/filter_list_keeper.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "base/async/completion.h"
#include "base/async/run_without_waiting.h"
#include "base/utils/debug_log.h"
#include "base/utils/files.h"
#include "base/utils/json.h"
#include "core/blocking/filter_list_conversion.h"

namespace quill {
namespace {

// Part of every version: a new translation gives new versions, so the lists compile again.
constexpr char kConversionVersion[] = "c1";
constexpr std::int64_t kHourMs = 3600 * 1000;

// The first 16 hexadecimal digits of the checksum, short enough for file names. Serves for both
// keys and versions.
std::string sha256Prefix(std::string_view text) {
  gchar* digest = g_compute_checksum_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(text.data()), text.size());
  std::string prefix(digest, 16);
  g_free(digest);
  return prefix;
}

// Runs work through the runner and gives its value to the awaiting coroutine. The shared optional
// carries the value from one callback to the other, and an exception from work is thrown again at
// co_await.
template <typename T>
Task<T> onWorker(const BackgroundRunner& runner, std::function<T()> work) {
  auto result = std::make_shared<std::optional<T>>();
  Completion<Done> finished;
  runner([result, work = std::move(work)] { result->emplace(work()); },
         [finished, result](std::exception_ptr failure) mutable {
           if (failure) {
             finished.fail(failure);
           } else {
             finished.resolve(Done{});
           }
         });
  co_await finished;
  co_return std::move(**result);
}

// What a worker reports back. When unchanged is set, the counts are left at zero and must not be
// copied into kept_.
struct Translation {
  bool unchanged = false;
  std::string version;
  std::size_t parts = 0;
  std::size_t translated = 0;
  std::size_t skipped = 0;
};

std::string partFile(const std::string& directory, const std::string& key,
                     const std::string& version, std::size_t part) {
  return directory + "/" + key + "-" + version + "-" + std::to_string(part) + ".json";
}

// Parts of the key's earlier versions.
void removeOtherVersions(const std::string& directory, const std::string& key,
                         const std::string& version) {
  // Errors are collected and ignored: an old file that cannot be deleted must not make a finished
  // translation fail.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
    const std::string name = entry.path().filename().string();
    // The dash after the version matters as much as the one after the key: it ends the name, so
    // that a longer version with the same beginning is not spared.
    if (name.starts_with(key + "-") && !name.starts_with(key + "-" + version + "-") &&
        name.ends_with(".json")) {
      std::filesystem::remove(entry.path(), ignored);
    }
  }
}

}  // namespace

FilterListKeeper::FilterListKeeper(EventLoop& loop, BackgroundRunner runner,
                                   FilterListFetcher& fetcher, std::string directory,
                                   Publish publish)
    : loop_(loop),
      runner_(std::move(runner)),
      fetcher_(fetcher),
      directory_(std::move(directory)),
      publish_(std::move(publish)) {}

// Coroutines still waiting hold their own copy of alive_ and test it when they resume, before they
// touch a member. New code after a co_await has to do the same.
FilterListKeeper::~FilterListKeeper() {
  *alive_ = false;
}

std::string FilterListKeeper::keyOf(const std::string& url) {
  return "list-" + sha256Prefix(url);
}

std::string FilterListKeeper::indexPath(const std::string& directory) {
  return directory + "/lists.json";
}

Task<void> FilterListKeeper::start(std::vector<FilterListSource> sources,
                                   std::int64_t updateHours) {
  const std::shared_ptr<bool> alive = alive_;
  sources_ = std::move(sources);
  // Values under one hour, zero and negative ones included, count as one hour.
  updateMs_ = std::max<std::int64_t>(updateHours, 1) * kHourMs;
  const std::string index = indexPath(directory_);
  std::optional<std::string> text;
  // Named, not temporaries in the awaited expression: GCC 12 destroys those twice.
  std::function<std::optional<std::string>()> readIndex = [index] {
    return readFileIfExists(index);
  };
  try {
    Task<std::optional<std::string>> reading = onWorker(runner_, std::move(readIndex));
    text = co_await reading;
  } catch (const std::exception& error) {
    debugLog(std::string("Filter lists: the index cannot be read, translating anew: ") +
             error.what());
  }
  if (!*alive) co_return;
  if (text) {
    try {
      const Json lists = parseJsonText(*text).value("lists", Json::object());
      // Only lists in the settings are taken over, so entries of removed ones vanish from the
      // index when it is next saved.
      for (const FilterListSource& source : sources_) {
        const std::string key = keyOf(source.url);
        if (!lists.contains(key) || !lists[key].is_object()) continue;
        const Json& entry = lists[key];
        // Missing fields get defaults. An empty version keeps the entry from being published and
        // never equals a real one, so the list is translated again.
        kept_[key] = Kept{source.url,
                          entry.value("version", ""),
                          entry.value("parts", std::size_t{0}),
                          entry.value("downloadedMs", std::int64_t{0}),
                          entry.value("translated", std::size_t{0}),
                          entry.value("skipped", std::size_t{0})};
      }
    } catch (const std::exception& error) {
      debugLog(std::string("Filter lists: the index is damaged, translating anew: ") +
               error.what());
      // Entries read before the error are dropped too, so the state is never half an index.
      kept_.clear();
    }
  }
  // Done before any download, so blocking can begin with the kept lists. An empty set is published
  // as well.
  publish();
  // The timer decides how often to look, not how often to download: with updateHours at 24 it runs
  // hourly, and refresh fetches a list once 24 hours have passed. A failed download is thus tried
  // again within the hour.
  const Milliseconds interval{std::min(updateMs_, kHourMs)};
  checks_ = loop_.startPeriodicTimer(
      interval, [this] { runWithoutWaiting(refreshDue(), "Refreshing the filter lists"); });
  co_await refreshDue();
}

Task<void> FilterListKeeper::refreshDue() {
  const std::shared_ptr<bool> alive = alive_;
  // The loop waits between sources, so it walks a copy that stays valid if the keeper is destroyed
  // meanwhile.
  const std::vector<FilterListSource> sources = sources_;
  for (const FilterListSource& source : sources) {
    co_await refresh(source);
    if (!*alive) co_return;
  }
}

Task<void> FilterListKeeper::refresh(FilterListSource source) {
  const std::shared_ptr<bool> alive = alive_;
  const std::string key = keyOf(source.url);
  if (source.url.starts_with("file://")) {
    gchar* path = g_filename_from_uri(source.url.c_str(), nullptr, nullptr);
    if (!path) {
      debugLog("Filter lists: not a file address: " + source.url);
      co_return;
    }
    std::string local(path);
    g_free(path);
    // A file is read once a start, not at every check.
    if (!filesRead_.insert(source.url).second) co_return;
    co_await translate(key, source.url, local, std::nullopt, 0);
    co_return;
  }
  if (!source.url.starts_with("https://")) {
    debugLog("Filter lists: only https and file addresses are read: " + source.url);
    co_return;
  }
  // The seed is used when nothing is kept yet. It is stored without a download time, so the list
  // counts as due just below and the real download follows directly.
  if (!kept_.contains(key) && source.seedPath) {
    co_await translate(key, source.url, *source.seedPath, std::nullopt, 0);
    if (!*alive) co_return;
  }
  const auto known = kept_.find(key);
  // For updateHours at 24 the limit is 86,400,000 ms since the last successful download.
  const bool due = known == kept_.end() || known->second.downloadedMs <= 0 ||
                   loop_.nowMs() - known->second.downloadedMs >= updateMs_;
  if (!due) co_return;
  std::string text;
  try {
    text = co_await fetcher_.fetch(source.url);
  } catch (const std::exception& error) {
    if (*alive) {
      debugLog("Filter lists: downloading " + source.url + " failed, the last good version " +
               "stays: " + error.what());
    }
    // The download time stays as it was, so the list is still due at the next check.
    co_return;
  }
  if (!*alive) co_return;
  co_await translate(key, source.url, std::nullopt, std::move(text), loop_.nowMs());
}

// Takes either a path to read or the text itself; downloadedMs is 0 for anything not downloaded.
// key and url are references, so the caller has to keep them alive until the task ends, as refresh
// does by awaiting it.
Task<void> FilterListKeeper::translate(const std::string& key, const std::string& url,
                                       std::optional<std::string> path,
                                       std::optional<std::string> text, std::int64_t downloadedMs) {
  const std::shared_ptr<bool> alive = alive_;
  const std::string directory = directory_;
  const std::string knownVersion = kept_.contains(key) ? kept_[key].version : "";
  Translation translation;
  // Captures copies alone, as it runs on a worker and may outlast the keeper. Using a member in
  // here would capture this and break that.
  std::function<Translation()> work = [=]() {
    std::optional<std::string> listText = text;
    if (path) listText = readFileIfExists(*path);
    if (!listText) throw std::runtime_error(*path + " does not exist");
    Translation made;
    // Built from the text and the translation's own version, so a change in either gives new file
    // names.
    made.version = sha256Prefix(*listText) + kConversionVersion;
    // The parts on disk already match, so neither conversion nor writing is needed.
    if (made.version == knownVersion) {
      made.unchanged = true;
      return made;
    }
    const ConvertedFilterList converted = convertFilterList(*listText);
    // An error page or a captive portal's reply is no list.
    if (converted.translated == 0) throw std::runtime_error("no rule in it");
    createPrivateDirectories(directory);
    for (std::size_t part = 0; part < converted.parts.size(); ++part) {
      writeFileAtomically(partFile(directory, key, made.version, part), converted.parts[part]);
    }
    // Comes after all new parts are written: if writing throws, the earlier version's files are
    // still there.
    removeOtherVersions(directory, key, made.version);
    made.parts = converted.parts.size();
    made.translated = converted.translated;
    made.skipped = converted.skipped;
    return made;
  };
  try {
    Task<Translation> translating = onWorker(runner_, std::move(work));
    translation = co_await translating;
  } catch (const std::exception& error) {
    if (*alive)
      debugLog("Filter lists: " + url +
               " was not translated, the last good version stays: " + error.what());
    co_return;
  }
  if (!*alive) co_return;
  Kept& kept = kept_[key];
  kept.url = url;
  // Zero leaves the earlier time alone, so reading a seed or a local file never passes for a
  // download.
  if (downloadedMs != 0) kept.downloadedMs = downloadedMs;
  if (!translation.unchanged) {
    kept.version = translation.version;
    kept.parts = translation.parts;
    kept.translated = translation.translated;
    kept.skipped = translation.skipped;
    debugLog("Filter lists: " + url + ": " + std::to_string(kept.translated) +
             " rules translated, " + std::to_string(kept.skipped) + " skipped");
    publish();
  }
  // Saved even when the text was unchanged, because the download time has moved on; without it the
  // next start would fetch the list again too early.
  co_await saveIndex();
}

Task<void> FilterListKeeper::saveIndex() {
  Json lists = Json::object();
  for (const auto& [key, kept] : kept_) {
    lists[key] = Json{{"url", kept.url},
                      {"version", kept.version},
                      {"parts", kept.parts},
                      {"downloadedMs", kept.downloadedMs},
                      {"translated", kept.translated},
                      {"skipped", kept.skipped}};
  }
  const std::string index = indexPath(directory_);
  const std::string directory = directory_;
  // Turned into text before the worker starts, so kept_ is not read from another thread.
  const std::string contents = formatJson(Json{{"lists", lists}});
  // Returns a value merely because onWorker needs a type it can store.
  std::function<bool()> write = [=] {
    createPrivateDirectories(directory);
    writeFileAtomically(index, contents);
    return true;
  };
  try {
    Task<bool> writing = onWorker(runner_, std::move(write));
    co_await writing;
  } catch (const std::exception& error) {
    debugLog(std::string("Filter lists: saving the index failed: ") + error.what());
  }
}

std::vector<std::string> FilterListKeeper::partFiles(const std::string& key,
                                                     const Kept& kept) const {
  std::vector<std::string> files;
  // Names are rebuilt from version and count without looking at the disk, so they must come from
  // partFile, as the written ones do.
  for (std::size_t part = 0; part < kept.parts; ++part)
    files.push_back(partFile(directory_, key, kept.version, part));
  return files;
}

// Hands over the complete set in the order of the settings. Sources with no translation yet are
// left out until theirs is finished.
void FilterListKeeper::publish() const {
  std::vector<ContentFilterList> lists;
  for (const FilterListSource& source : sources_) {
    const std::string key = keyOf(source.url);
    const auto kept = kept_.find(key);
    if (kept == kept_.end() || kept->second.version.empty()) continue;
    lists.push_back({key, kept->second.version, partFiles(key, kept->second)});
  }
  publish_(std::move(lists));
}

}  // namespace quill
