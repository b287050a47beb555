#include "base/utils/observable.h"

#include <algorithm>

namespace quill {

Observable::ListenerId Observable::addListener(Listener listener) {
  const ListenerId id = nextId_++;
  listeners_.push_back({id, std::make_shared<Listener>(std::move(listener))});
  return id;
}

void Observable::removeListener(ListenerId id) {
  std::erase_if(listeners_, [id](const Entry& entry) { return entry.id == id; });
}

std::shared_ptr<Observable::Listener> Observable::find(ListenerId id) const {
  auto it = std::find_if(listeners_.begin(), listeners_.end(),
                         [id](const Entry& entry) { return entry.id == id; });
  return it == listeners_.end() ? nullptr : it->listener;
}

void Observable::notifyListeners() {
  std::vector<ListenerId> ids;
  ids.reserve(listeners_.size());
  for (const auto& entry : listeners_) ids.push_back(entry.id);
  for (ListenerId id : ids) {
    // Looked up again: an earlier listener may have removed this one.
    if (auto listener = find(id)) (*listener)();
  }
}

}  // namespace quill
