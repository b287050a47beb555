#include "host/webview_creation_queue.h"

#include <glibmm/main.h>

#include <algorithm>

namespace quill {

WebViewCreationQueue::WebViewCreationQueue(std::vector<Step> steps) : steps_(std::move(steps)) {}

WebViewCreationQueue::~WebViewCreationQueue() {
  idle_.disconnect();
}

Completion<Done> WebViewCreationQueue::add(Request request) {
  drop(request.tileId);
  Completion<Done> made;
  pending_.push_back({std::move(request), made, 0});
  // Below drawing and input: a frame that is due is drawn before the next step.
  if (!idle_.connected())
    idle_ = Glib::signal_idle().connect(sigc::mem_fun(*this, &WebViewCreationQueue::createNext),
                                        Glib::PRIORITY_DEFAULT_IDLE);
  return made;
}

bool WebViewCreationQueue::runStep(Pending& pending) {
  try {
    steps_[pending.stepsDone++](pending.request);
  } catch (...) {
    pending.made.fail(std::current_exception());
    return false;
  }
  return true;
}

bool WebViewCreationQueue::createNext() {
  if (pending_.empty()) return false;
  // A step may call back into the queue (a view made shows in its container, which may ask for
  // the focus): work on a request taken out of the queue.
  Pending front = std::move(pending_.front());
  pending_.pop_front();
  if (!runStep(front)) return !pending_.empty();
  // Asked for again meanwhile: the newer request stands.
  if (front.stepsDone == steps_.size() || waiting(front.request.tileId)) {
    front.made.resolve(Done{});
  } else {
    pending_.push_front(std::move(front));
  }
  return !pending_.empty();
}

bool WebViewCreationQueue::createNow(const std::string& tileId) {
  auto it = std::find_if(pending_.begin(), pending_.end(),
                         [&](const Pending& pending) { return pending.request.tileId == tileId; });
  if (it == pending_.end()) return false;
  Pending chosen = std::move(*it);
  pending_.erase(it);
  while (chosen.stepsDone < steps_.size()) {
    if (!runStep(chosen)) return true;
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
