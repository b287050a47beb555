#pragma once

#include <sigc++/connection.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/async/completion.h"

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
    std::string profileId;
    std::string sessionState;
  };

  using Step = std::function<void(const Request&)>;
  // `preparations` run before `create`, each on a turn of its own (the first view of a profile
  // starts its web context and network session, each a long step); a view made at once runs
  // them all with it.
  WebViewCreationQueue(std::vector<Step> preparations, Step create);
  // Requests still waiting are not made; their waiters are not resumed (the host is going).
  ~WebViewCreationQueue();

  // Completes once the view has been made, or once its request was dropped or replaced.
  Completion<Done> add(Request request);
  // Makes the tile's waiting view at once (something needs it now); false when none waits.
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
    std::size_t preparationsDone = 0;
  };
  bool createNext();

  std::vector<Step> preparations_;
  Step create_;
  std::deque<Pending> pending_;
  sigc::connection idle_;
};

}  // namespace quill
