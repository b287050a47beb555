#pragma once

#include <sigc++/connection.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/async/completion.h"
#include "base/channel/profile_id.h"

namespace quill {

// Web views asked for together (a restored session's tiles) are made one per turn of the main
// loop, after the frames and input that are waiting, instead of all in one long turn: making a
// view and starting its web process waits on the X server and on process start-up, which take
// long while other web processes start on a busy machine.
class WebViewCreationQueue {
 public:
  struct Request {
    std::string tileId;
    std::optional<std::string> url;
    ProfileId profileId;
    std::string sessionState;
  };

  using Step = std::function<void(const Request&)>;
  // Each step runs on a turn of its own (starting a profile's web context, its network session,
  // making the view, starting its first load: each is long while web processes start); a view
  // made at once runs the steps it still has in one go.
  explicit WebViewCreationQueue(std::vector<Step> steps);
  // Requests still waiting are not made; their waiters are not resumed (the host is going).
  ~WebViewCreationQueue();

  // Completes once every step has run, or once the request was dropped or replaced.
  Completion<Done> add(Request request);
  // Runs the tile's remaining steps at once (something needs its view now); false when none
  // waits.
  bool createNow(const std::string& tileId);
  // Makes the tile's waiting view next (it is on screen now).
  void moveToFront(const std::string& tileId);
  // Forgets the tile's waiting request.
  void drop(const std::string& tileId);
  bool waiting(const std::string& tileId) const;

 private:
  struct Pending {
    Request request;
    Completion<Done> made;
    std::size_t stepsDone = 0;
  };
  bool createNext();
  // False when a step failed (the waiter is told).
  bool runStep(Pending& pending);

  std::vector<Step> steps_;
  std::deque<Pending> pending_;
  sigc::connection idle_;
};

}  // namespace quill
