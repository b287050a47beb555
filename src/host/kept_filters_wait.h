#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/async/event_loop.h"
#include "host/host_log.h"

namespace quill {

// At a start the app's lists are loaded from the engine's store, which answers on a later turn:
// until they are in force, the views' loads wait here, so that a restored page never loads
// without them. A list that has to be compiled anew does not hold the start, nor does a store
// that never answers: the wait ends at its bound whatever is still missing.
class KeptFiltersWait {
 public:
  KeptFiltersWait(EventLoop& loop, HostLog& log, Milliseconds bound);
  KeptFiltersWait(const KeptFiltersWait&) = delete;
  KeptFiltersWait& operator=(const KeptFiltersWait&) = delete;

  // Lists are on their way: loads wait from now.
  void begin();
  // The lists the start waits for; an empty set ends the wait.
  void awaitLists(std::set<std::string> keys);
  // The list came into force, or it has to be compiled, or it failed.
  void listLookedUp(const std::string& key);
  bool waiting() const { return waiting_; }

  // Runs `load` now, or when the wait ends; a later load of the same owner replaces the one
  // waiting, as a newer navigation replaces an older one.
  void loadWhenDone(const void* owner, std::function<void()> load);
  // The owner has gone, or its load was stopped: its waiting load is dropped. False when none
  // waited.
  bool forget(const void* owner);

 private:
  void end();

  EventLoop& loop_;
  HostLog& log_;
  Milliseconds bound_;
  bool waiting_ = false;
  bool listsKnown_ = false;
  std::set<std::string> keys_;
  std::unique_ptr<Timer> boundTimer_;
  // In the order they were asked for.
  std::vector<std::pair<const void*, std::function<void()>>> held_;
};

}  // namespace quill
