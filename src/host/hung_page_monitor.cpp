#include "host/hung_page_monitor.h"
#include "base/channel/webview_events.h"

#include <utility>

namespace quill {

HungPageMonitor::HungPageMonitor(WebKitWebView* view, std::string tileId, EventLoop& loop,
                                 const HostLog& log, EventSender send, Load load)
    : view_(view),
      tileId_(std::move(tileId)),
      loop_(loop),
      log_(log),
      send_(std::move(send)),
      load_(std::move(load)),
      probe_(loop, view, [this] { responsivenessChanged(); }) {}

bool HungPageMonitor::responds() const {
  return webkit_web_view_get_is_web_process_responsive(view_) && !probe_.overdue();
}

// A hung process would hold the load the user asked for until it timed out.
void HungPageMonitor::endHungProcess() {
  if (responds()) return;
  log_.write("Tile %s: ending its hung page for the new load", tileId_.c_str());
  endProcessForLoad();
}

void HungPageMonitor::endProcessForLoad() {
  restartingProcess_ = true;
  webkit_web_view_terminate_web_process(view_);
  // WebKit reports the end before it returns; a later end is a failure of its own.
  restartingProcess_ = false;
}

void HungPageMonitor::stopPage() {
  log_.write("Tile %s: stopping its page", tileId_.c_str());
  stoppingPage_ = true;
  webkit_web_view_terminate_web_process(view_);
  // Reported before the call returns: a tile without a process has nothing to stop.
  stoppingPage_ = false;
}

void HungPageMonitor::responsivenessChanged() {
  const bool responsive = responds();
  if (!responsive && !awaitedLoad_.pending(loop_.nowUs()).empty()) {
    restartForAwaitedLoad();
    return;
  }
  reportResponsiveness(responsive);
}

// The page stopped answering while a load the user asked for waited on it: the load goes on in
// a new process. On a later turn: WebKit is still telling its views about the process.
void HungPageMonitor::restartForAwaitedLoad() {
  loop_.post([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired()) return;
    // A dialog shown meanwhile (the leave-page question) holds the load, not a hang.
    if (responds()) return;
    const std::string url = awaitedLoad_.pending(loop_.nowUs());
    if (url.empty()) return;
    log_.write("Tile %s: its hung page held up a new load; ending it", tileId_.c_str());
    endProcessForLoad();
    load_(url);
  });
}

HungPageMonitor::ProcessEnd HungPageMonitor::processEnded() {
  probe_.pause();
  reportResponsiveness(true);
  if (std::exchange(restartingProcess_, false)) return ProcessEnd::forLoad;
  return std::exchange(stoppingPage_, false) ? ProcessEnd::stoppedByUser : ProcessEnd::ofItsOwn;
}

void HungPageMonitor::reportResponsiveness(bool responsive) {
  if (reportedUnresponsive_ != responsive) return;
  reportedUnresponsive_ = !responsive;
  log_.write("Tile %s: its page %s", tileId_.c_str(),
             responsive ? "responds" : "stopped responding");
  send_(PageResponsiveness::kEvent, PageResponsiveness{tileId_, responsive}.encode());
}

}  // namespace quill
