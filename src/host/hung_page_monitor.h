#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <string>

#include "base/async/event_loop.h"
#include "host/awaited_load.h"
#include "host/event_sender.h"
#include "host/host_log.h"
#include "host/responsiveness_probe.h"

namespace quill {

// A tile's page that stops answering: tells the app when it stops and when it answers again,
// ends a hung process before a load the app asks for, and restarts a load the user awaits in a
// new process when the page hangs meanwhile.
class HungPageMonitor {
 public:
  // Why the tile's web process ended.
  enum class ProcessEnd { forLoad, stoppedByUser, ofItsOwn };
  using Load = std::function<void(const std::string& url)>;

  // `load` loads an awaited address again, in the new process.
  HungPageMonitor(WebKitWebView* view, std::string tileId, EventLoop& loop, const HostLog& log,
                  EventSender send, Load load);
  HungPageMonitor(const HungPageMonitor&) = delete;
  HungPageMonitor& operator=(const HungPageMonitor&) = delete;

  // WebKit's word and the view's own probe.
  bool responds() const;
  // A healthy page answers at once; one silent for this long is taken as hung.
  bool silentFor(Milliseconds time) const { return probe_.silentFor(time); }
  // Before a load the app asked for: a process that stopped answering is ended first.
  void endHungProcess();
  // Ends the process because the user chose to stop the page.
  void stopPage();
  // The app asked for a load of `url` that WebKit has not started yet.
  void expectLoad(const std::string& url) { awaitedLoad_.expect(url, loop_.nowUs()); }
  // The awaited load started, failed, or will not come.
  void awaitedLoadEnded() { awaitedLoad_.clear(); }
  // The page has a process that should answer.
  void committed() { probe_.resume(); }
  // An open dialog holds the page's process until the user answers: that wait is no hang.
  void dialogShown() { probe_.dialogShown(); }
  // WebKit noticed, or the probe found, a change.
  void responsivenessChanged();
  // The process ended: answers why. The next process starts afresh.
  ProcessEnd processEnded();

 private:
  void endProcessForLoad();
  void restartForAwaitedLoad();
  void reportResponsiveness(bool responsive);

  WebKitWebView* view_;
  std::string tileId_;
  EventLoop& loop_;
  const HostLog& log_;
  EventSender send_;
  Load load_;
  AwaitedLoad awaitedLoad_;
  // What the app last heard: the page stopped answering.
  bool reportedUnresponsive_ = false;
  // The process is being ended for a load the app asked for: its end is no failure to report.
  bool restartingProcess_ = false;
  // The process is being ended because the user chose to stop the page.
  bool stoppingPage_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ResponsivenessProbe probe_;
};

}  // namespace quill
