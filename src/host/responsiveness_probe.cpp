/*
 * Keeps one counted question at a time out to the web process and flips overdue() when its answer
 * misses the deadline. ask() sends it, answered() takes the reply and askLater() sets up the next
 * round. timer_ serves two turns: the deadline while a question is out, the wait for the next one
 * otherwise. resume() must come first, as nothing is asked while paused.
 */
#include "host/responsiveness_probe.h"

namespace quill {

struct ResponsivenessProbe::Question {
  std::weak_ptr<bool> alive;
  ResponsivenessProbe* probe;
  std::uint64_t number;
};

ResponsivenessProbe::ResponsivenessProbe(EventLoop& loop, WebKitWebView* view,
                                         std::function<void()> changed)
    : loop_(loop),
      view_(view),
      changed_(std::move(changed)),
      onScreen_(GTK_WIDGET(view), [this] { cameOnScreen(); }) {}

ResponsivenessProbe::~ResponsivenessProbe() {
  g_cancellable_cancel(cancellable_.get());
}

void ResponsivenessProbe::pause() {
  running_ = false;
  timer_.reset();
  questionOut_ = false;
  dialogUp_ = false;
  // Outdates a question still on its way: its late answer carries the old number, and answered()
  // drops it.
  ++lastQuestion_;
  setOverdue(false);
}

void ResponsivenessProbe::dialogShown() {
  dialogUp_ = true;
  // Only a deadline is dropped; with no question out, timer_ holds the wait for the next one,
  // which must still run.
  if (questionOut_) timer_.reset();
  setOverdue(false);
}

bool ResponsivenessProbe::silentFor(Milliseconds time) const {
  return running_ && questionOut_ && !dialogUp_ &&
         loop_.nowUs() - askedAtUs_ > std::chrono::microseconds(time).count();
}

void ResponsivenessProbe::resume() {
  watchedSinceUs_ = loop_.nowUs();
  if (running_) return;
  running_ = true;
  if (onScreen_.onScreen()) ask();
}

void ResponsivenessProbe::cameOnScreen() {
  if (!running_) return;
  watchedSinceUs_ = loop_.nowUs();
  // A question still out keeps its deadline.
  if (questionOut_) return;
  ask();
}

void ResponsivenessProbe::askLater() {
  const std::int64_t nowUs = loop_.nowUs();
  Milliseconds delay = kInterval;
  if (nowUs - watchedSinceUs_ >= std::chrono::microseconds(kWatchedFor).count()) {
    // The wait runs to the next multiple of kIdleInterval on the loop's clock: at 130 s, 130 % 60
    // is 10, so the delay is 50 s and the question goes out at 180 s.
    const std::int64_t intervalUs = std::chrono::microseconds(kIdleInterval).count();
    delay = std::chrono::duration_cast<Milliseconds>(
        std::chrono::microseconds(intervalUs - nowUs % intervalUs));
  }
  timer_ = loop_.startTimer(delay, [this] {
    timer_.reset();
    // Off screen nothing is asked until the page comes back on screen.
    if (onScreen_.onScreen()) ask();
  });
}

void ResponsivenessProbe::ask() {
  questionOut_ = true;
  askedAtUs_ = loop_.nowUs();
  auto* question = new Question{alive_, this, ++lastQuestion_};
  webkit_web_view_can_execute_editing_command(
      view_, WEBKIT_EDITING_COMMAND_COPY, cancellable_.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Question> question(static_cast<Question*>(data));
        GError* rawError = nullptr;
        webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(source), result,
                                                           &rawError);
        // An error answers too: the process went, or the probe did.
        const GErrorPtr error(rawError);
        // The callback can run after the probe is gone, so `probe` may be used only while alive_
        // still exists.
        if (!question->alive.expired()) question->probe->answered(question->number);
      },
      question);
  if (dialogUp_) return;
  timer_ = loop_.startTimer(kDeadline, [this] {
    timer_.reset();
    setOverdue(true);
  });
}

void ResponsivenessProbe::answered(std::uint64_t question) {
  if (!running_ || question != lastQuestion_ || !questionOut_) return;
  questionOut_ = false;
  dialogUp_ = false;
  askLater();
  setOverdue(false);
}

void ResponsivenessProbe::setOverdue(bool overdue) {
  if (overdue_ == overdue) return;
  overdue_ = overdue;
  // Runs last in each caller, once timers and flags are settled, so it may read them.
  if (changed_) changed_();
}

}  // namespace quill
