/*
 * Holds back the loads given to loadWhenDone between begin() and end(), then runs them in turn.
 * The wait ends when awaitLists gets an empty set, when listLookedUp strikes off the last key, or
 * when the bound timer fires, whichever comes first.
 */
#include "host/kept_filters_wait.h"

#include <algorithm>

namespace quill {

KeptFiltersWait::KeptFiltersWait(EventLoop& loop, HostLog& log, Milliseconds bound)
    : loop_(loop), log_(log), bound_(bound) {}

void KeptFiltersWait::begin() {
  if (waiting_) return;
  waiting_ = true;
  listsKnown_ = false;
  boundTimer_ = loop_.startTimer(bound_, [this] {
    log_.write(
        "The filter lists were not in force %lld ms after the start; pages load without "
        "the ones still missing",
        static_cast<long long>(bound_.count()));
    end();
  });
}

// The first set of a wait is the one that counts. A key looked up before this call is not
// remembered, so the set must come before its lookups.
void KeptFiltersWait::awaitLists(std::set<std::string> keys) {
  if (!waiting_ || listsKnown_) return;
  listsKnown_ = true;
  keys_ = std::move(keys);
  if (keys_.empty()) end();
}

void KeptFiltersWait::listLookedUp(const std::string& key) {
  if (!waiting_ || !listsKnown_) return;
  keys_.erase(key);
  if (keys_.empty()) end();
}

void KeptFiltersWait::loadWhenDone(const void* owner, std::function<void()> load) {
  if (!waiting_) {
    load();
    return;
  }
  const auto held = std::find_if(held_.begin(), held_.end(),
                                 [&](const auto& entry) { return entry.first == owner; });
  if (held != held_.end()) {
    // The newer load keeps the older one's place in the order.
    held->second = std::move(load);
  } else {
    held_.emplace_back(owner, std::move(load));
  }
}

bool KeptFiltersWait::forget(const void* owner) {
  return std::erase_if(held_, [&](const auto& entry) { return entry.first == owner; }) > 0;
}

void KeptFiltersWait::end() {
  // Cleared before the loads run, so that one calling loadWhenDone again runs its load at once
  // instead of holding it.
  waiting_ = false;
  keys_.clear();
  boundTimer_.reset();
  // One at a time: a load may drop another view, whose own load then must not run.
  while (!held_.empty()) {
    std::function<void()> load = std::move(held_.front().second);
    held_.erase(held_.begin());
    load();
  }
}

}  // namespace quill
