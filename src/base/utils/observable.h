#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quill {

// Listeners without payload, called synchronously in the order they were added. A listener
// removed while the others are being called is not called any more.
class Observable {
 public:
  using Listener = std::function<void()>;
  using ListenerId = std::uint64_t;

  ListenerId addListener(Listener listener);
  void removeListener(ListenerId id);
  void removeAllListeners() { listeners_.clear(); }

 protected:
  Observable() = default;
  ~Observable() = default;
  void notifyListeners();

 private:
  struct Entry {
    ListenerId id;
    std::shared_ptr<Listener> listener;
  };
  std::shared_ptr<Listener> find(ListenerId id) const;

  std::vector<Entry> listeners_;
  ListenerId nextId_ = 1;
};

}  // namespace quill
