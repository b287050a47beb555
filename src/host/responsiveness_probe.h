#pragma once

#include <webkit/webkit.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "base/async/event_loop.h"
#include "base/utils/gobject_ptr.h"
#include "host/view_on_screen_watch.h"

namespace quill {

// Asks a view's web process, every few seconds, a question it answers at once, and calls the
// page hung while an answer is overdue. WebKit notices a hung process only while it waits for
// the page itself (a load, an input event), so a page that spins on its own would go unnoticed.
// The question has no effect on the page: it grants no user gesture, unlike running a script.
// Each question wakes the browser and the page's process, so a page left alone is asked rarely,
// and one that cannot be seen not at all.
class ResponsivenessProbe {
 public:
  static constexpr Milliseconds kInterval{2000};
  // After a page commits or comes on screen it is asked every kInterval for this long...
  static constexpr Milliseconds kWatchedFor{10'000};
  // ... then every kIdleInterval, at the same moments on the loop's clock for every page, so that
  // a window of idle pages wakes once for all of them.
  static constexpr Milliseconds kIdleInterval{60'000};
  // Longer than WebKit's three seconds, which count only while the user waits on the page: a
  // heavy script on a slow machine keeps a healthy page busy for a moment.
  static constexpr Milliseconds kDeadline{5000};

  // `changed` runs when overdue() changes. Paused until resume().
  ResponsivenessProbe(EventLoop& loop, WebKitWebView* view, std::function<void()> changed);
  ~ResponsivenessProbe();
  ResponsivenessProbe(const ResponsivenessProbe&) = delete;
  ResponsivenessProbe& operator=(const ResponsivenessProbe&) = delete;

  bool overdue() const { return overdue_; }
  // The page shows a dialog (an alert, the leave-page question): its process waits for the user
  // and answers only once the dialog closes, so no answer counts as overdue until the next one.
  void dialogShown();
  bool dialogUp() const { return dialogUp_; }
  // A question has been out for longer than `time`, and no dialog explains the wait.
  bool silentFor(Milliseconds time) const;
  // While a process starts (or there is none) a slow answer means nothing: asks nothing, and a
  // question still out no longer counts.
  void pause();
  // The page has a process that should answer (it committed a page).
  void resume();

 private:
  struct Question;
  void ask();
  void askLater();
  void cameOnScreen();
  void answered(std::uint64_t question);
  void setOverdue(bool overdue);

  EventLoop& loop_;
  WebKitWebView* view_;
  std::function<void()> changed_;
  GObjectPtr<GCancellable> cancellable_{g_cancellable_new()};
  std::unique_ptr<Timer> timer_;
  std::int64_t watchedSinceUs_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Numbers the questions: an answer to one asked before a pause is not counted.
  std::uint64_t lastQuestion_ = 0;
  std::int64_t askedAtUs_ = 0;
  bool questionOut_ = false;
  bool dialogUp_ = false;
  bool overdue_ = false;
  bool running_ = false;
  // Last: its callback may run from its constructor (a view already shown), when every member it
  // reads must be set, and it must go first, before what its callback reads.
  ViewOnScreenWatch onScreen_;
};

}  // namespace quill
