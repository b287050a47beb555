#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "base/async/event_loop.h"
#include "base/async/task.h"

namespace quill::testing {

// An event loop on a virtual clock: nothing runs until the test turns the loop, and time
// moves only when the test advances it, so timings are exact and tests never sleep.
class VirtualEventLoop final : public EventLoop {
 public:
  explicit VirtualEventLoop(std::int64_t startMs = 1'750'000'000'000) : nowMs_(startMs) {}

  void post(std::function<void()> callback) override;
  std::unique_ptr<Timer> startTimer(Milliseconds delay, std::function<void()> callback) override;
  std::unique_ptr<Timer> startPeriodicTimer(Milliseconds interval,
                                            std::function<void()> callback) override;
  std::int64_t nowUs() const override { return nowMs_ * 1000; }

  // Runs everything that is due now, including what that work posts.
  void runPending();
  // Moves the clock forward, running each callback at its due time, in order.
  void advance(Milliseconds duration);
  // Advances to the next scheduled callback and runs what is due then; false when idle.
  bool runNext();
  // Turns the loop until the condition holds; false if it never does within `limit`.
  bool runUntil(const std::function<bool()>& condition, Milliseconds limit = Milliseconds(60'000));
  std::size_t scheduledCount() const;

 private:
  struct Entry {
    std::function<void()> callback;
    std::int64_t intervalMs = 0;  // > 0 for periodic timers
    bool cancelled = false;
    bool fired = false;
  };
  class VirtualTimer;
  using Key = std::pair<std::int64_t, std::uint64_t>;  // due time, sequence

  std::shared_ptr<Entry> schedule(std::int64_t dueMs, std::shared_ptr<Entry> entry);
  bool runOneDueBy(std::int64_t limitMs);

  std::int64_t nowMs_;
  std::uint64_t sequence_ = 0;
  std::map<Key, std::shared_ptr<Entry>> queue_;
};

// The result of a task, turning the loop until it has finished.
template <typename T>
decltype(auto) waitFor(VirtualEventLoop& loop, Task<T>& task,
                       Milliseconds limit = Milliseconds(60'000)) {
  loop.runUntil([&] { return task.isReady(); }, limit);
  return task.get();
}

}  // namespace quill::testing
