/*
 * Simulates an event loop on a clock that moves only when a test runs the loop. Posted callbacks
 * and timers share one queue ordered by due time, and runOneDueBy() is the single place that
 * executes them; the other run methods decide how far it may go. Nothing sleeps: the clock jumps
 * to the due time of the entry being run.
 */
#include "virtual_event_loop.h"

#include <algorithm>
#include <stdexcept>

namespace quill::testing {

class VirtualEventLoop::VirtualTimer final : public Timer {
 public:
  // The queue owns the entry. Once a one-shot has run or a cancelled entry was dropped, the
  // pointer expires and cancel() does nothing.
  explicit VirtualTimer(std::weak_ptr<Entry> entry) : entry_(std::move(entry)) {}
  ~VirtualTimer() override { cancel(); }
  void cancel() override {
    if (auto entry = entry_.lock()) entry->cancelled = true;
  }
  bool isActive() const override {
    auto entry = entry_.lock();
    return entry && !entry->cancelled && !entry->fired;
  }

 private:
  std::weak_ptr<Entry> entry_;
};

std::shared_ptr<VirtualEventLoop::Entry> VirtualEventLoop::schedule(std::int64_t dueMs,
                                                                    std::shared_ptr<Entry> entry) {
  // The sequence number keeps callbacks due at the same millisecond in the order they were
  // scheduled.
  queue_.emplace(Key{dueMs, sequence_++}, entry);
  return entry;
}

void VirtualEventLoop::post(std::function<void()> callback) {
  auto entry = std::make_shared<Entry>();
  entry->callback = std::move(callback);
  schedule(nowMs_, std::move(entry));
}

std::unique_ptr<Timer> VirtualEventLoop::startTimer(Milliseconds delay,
                                                    std::function<void()> callback) {
  auto entry = std::make_shared<Entry>();
  entry->callback = std::move(callback);
  const std::int64_t due = nowMs_ + std::max<std::int64_t>(delay.count(), 0);
  // Destroying the handle cancels the timer, so a caller that drops the result gets no callback.
  return std::make_unique<VirtualTimer>(schedule(due, std::move(entry)));
}

std::unique_ptr<Timer> VirtualEventLoop::startPeriodicTimer(Milliseconds interval,
                                                            std::function<void()> callback) {
  auto entry = std::make_shared<Entry>();
  entry->callback = std::move(callback);
  // At least 1 ms, because an interval of zero marks a one-shot entry.
  entry->intervalMs = std::max<std::int64_t>(interval.count(), 1);
  const std::int64_t due = nowMs_ + entry->intervalMs;
  return std::make_unique<VirtualTimer>(schedule(due, std::move(entry)));
}

bool VirtualEventLoop::runOneDueBy(std::int64_t limitMs) {
  while (!queue_.empty()) {
    auto first = queue_.begin();
    if (first->first.first > limitMs) return false;
    const std::int64_t due = first->first.first;
    std::shared_ptr<Entry> entry = first->second;
    queue_.erase(first);
    // Cancelled entries stay queued until they are reached, and are skipped without moving the
    // clock.
    if (entry->cancelled) continue;
    nowMs_ = std::max(nowMs_, due);
    if (entry->intervalMs > 0) {
      // Queued again before the callback runs, so the callback can cancel its own timer and the
      // next run is skipped.
      schedule(nowMs_ + entry->intervalMs, entry);
    } else {
      entry->fired = true;
    }
    auto callback = entry->callback;
    callback();
    return true;
  }
  return false;
}

void VirtualEventLoop::runPending() {
  for (int turns = 0; runOneDueBy(nowMs_); ++turns) {
    if (turns > 1'000'000) throw std::runtime_error("VirtualEventLoop: work keeps posting work");
  }
}

void VirtualEventLoop::advance(Milliseconds duration) {
  const std::int64_t target = nowMs_ + std::max<std::int64_t>(duration.count(), 0);
  for (int turns = 0; runOneDueBy(target); ++turns) {
    if (turns > 1'000'000) throw std::runtime_error("VirtualEventLoop: work keeps posting work");
  }
  // The last callback leaves the clock at its own due time. With a 20 ms periodic timer started at
  // 100, advancing by 50 runs it at 120 and 140, and this sets the clock to 150.
  nowMs_ = target;
}

bool VirtualEventLoop::runNext() {
  for (auto it = queue_.begin(); it != queue_.end(); it = queue_.erase(it)) {
    // The limit is the entry's own due time, so the clock jumps there however far away it is.
    if (!it->second->cancelled) return runOneDueBy(it->first.first);
  }
  return false;
}

bool VirtualEventLoop::runUntil(const std::function<bool()>& condition, Milliseconds limit) {
  const std::int64_t deadline = nowMs_ + limit.count();
  while (!condition()) {
    // Gives up without moving the clock on to the deadline.
    if (queue_.empty() || queue_.begin()->first.first > deadline) return false;
    runNext();
  }
  return true;
}

std::size_t VirtualEventLoop::scheduledCount() const {
  return static_cast<std::size_t>(std::count_if(
      queue_.begin(), queue_.end(), [](const auto& item) { return !item.second->cancelled; }));
}

}  // namespace quill::testing
