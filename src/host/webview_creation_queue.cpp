#include "host/webview_creation_queue.h"

#include <glibmm/main.h>

#include <algorithm>

namespace quill {

WebViewCreationQueue::WebViewCreationQueue(std::vector<Step> preparations, Step create)
    : preparations_(std::move(preparations)), create_(std::move(create)) {}

WebViewCreationQueue::~WebViewCreationQueue() {
  idle_.disconnect();
}

Completion<Done> WebViewCreationQueue::add(Request request) {
  drop(request.tileId);
  Completion<Done> made;
  pending_.push_back({std::move(request), made, 0});
  // Below drawing and input: a frame that is due is drawn before the next view is made.
  if (!idle_.connected())
    idle_ = Glib::signal_idle().connect(sigc::mem_fun(*this, &WebViewCreationQueue::createNext),
                                        Glib::PRIORITY_DEFAULT_IDLE);
  return made;
}

bool WebViewCreationQueue::createNext() {
  if (pending_.empty()) return false;
  Pending& front = pending_.front();
  if (front.preparationsDone < preparations_.size()) {
    preparations_[front.preparationsDone++](front.request);
    return true;
  }
  Pending next = std::move(front);
  pending_.pop_front();
  try {
    create_(next.request);
  } catch (...) {
    next.made.fail(std::current_exception());
    return !pending_.empty();
  }
  next.made.resolve(Done{});
  return !pending_.empty();
}

bool WebViewCreationQueue::createNow(const std::string& tileId) {
  auto it = std::find_if(pending_.begin(), pending_.end(),
                         [&](const Pending& pending) { return pending.request.tileId == tileId; });
  if (it == pending_.end()) return false;
  Pending chosen = std::move(*it);
  pending_.erase(it);
  try {
    create_(chosen.request);
  } catch (...) {
    chosen.made.fail(std::current_exception());
    return true;
  }
  chosen.made.resolve(Done{});
  return true;
}

void WebViewCreationQueue::moveToFront(const std::string& tileId) {
  auto it = std::find_if(pending_.begin(), pending_.end(),
                         [&](const Pending& pending) { return pending.request.tileId == tileId; });
  if (it == pending_.end() || it == pending_.begin()) return;
  Pending chosen = std::move(*it);
  pending_.erase(it);
  pending_.push_front(std::move(chosen));
}

void WebViewCreationQueue::drop(const std::string& tileId) {
  auto it = std::find_if(pending_.begin(), pending_.end(),
                         [&](const Pending& pending) { return pending.request.tileId == tileId; });
  if (it == pending_.end()) return;
  Completion<Done> made = it->made;
  pending_.erase(it);
  made.resolve(Done{});
}

bool WebViewCreationQueue::waiting(const std::string& tileId) const {
  return std::any_of(pending_.begin(), pending_.end(),
                     [&](const Pending& pending) { return pending.request.tileId == tileId; });
}

}  // namespace quill
