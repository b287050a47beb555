// The probe's questions on the virtual clock, answered by a real page's process.
#include "host/responsiveness_probe.h"

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "virtual_event_loop.h"

namespace quill {
namespace {

using namespace std::chrono_literals;

// Two clocks are at work. The probe's timers run on the virtual loop and move only when a test
// advances it, while the page's answers come from its real process through the main loop. Waiting
// for an answer therefore takes no virtual time, and the intervals can be checked to the
// millisecond.
class ResponsivenessProbeTest : public testing::HostTest {
 protected:
  ResponsivenessProbeTest() {
    server.handle("/calm", [](SoupServerMessage* m) {
      testing::TestHttpServer::respond(m, 200, "<title>calm</title><p>calm</p>");
    });
    embed("t", server.url("/calm"));
    EXPECT_TRUE(waitForState("t", "finish"));
    view_ = manager->webView("t");
    // A view that is off screen is not asked, so the view has to be mapped before a test can
    // expect a question.
    EXPECT_TRUE(testing::iterateUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(view_)); }));
    probe_ = std::make_unique<ResponsivenessProbe>(virtualLoop, view_, [this] { ++changes; });
  }
  // The probe was given the virtual loop and the view, so it goes first, while both still exist.
  ~ResponsivenessProbeTest() override { probe_.reset(); }

  // Out for any time at all, also one asked this very moment.
  bool questionOut() const { return probe_->silentFor(-1ms); }
  bool answered() {
    return testing::iterateUntil([&] { return !questionOut(); });
  }
  // The endless loop starts from a timer, so the evaluation itself can finish first. From then on
  // the page's script thread is busy for good and questions stay unanswered.
  void spin() {
    webkit_web_view_evaluate_javascript(view_, "setTimeout(() => { for (;;) {} }, 0)", -1, nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }
  std::int64_t nowMs() const { return virtualLoop.nowUs() / 1000; }

  testing::VirtualEventLoop virtualLoop;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<ResponsivenessProbe> probe_;
  int changes = 0;
};

TEST_F(ResponsivenessProbeTest, APageLeftAloneIsAskedOnTheSharedMinuteAndStillFoundHung) {
  probe_->resume();
  ASSERT_TRUE(questionOut());
  ASSERT_TRUE(answered());
  const std::int64_t watchedUntil =
      nowMs() + std::chrono::milliseconds(ResponsivenessProbe::kWatchedFor).count();
  // Each turn moves the clock by exactly one interval: nothing may be asked 1 ms before its end,
  // and a question must be out at its end. Answering it before the next turn keeps silence from
  // building up.
  while (nowMs() < watchedUntil) {
    virtualLoop.advance(ResponsivenessProbe::kInterval - 1ms);
    ASSERT_FALSE(questionOut());
    virtualLoop.advance(1ms);
    ASSERT_TRUE(questionOut()) << "asked every interval at first";
    ASSERT_TRUE(answered());
  }
  spin();
  const std::int64_t minute = std::chrono::milliseconds(ResponsivenessProbe::kIdleInterval).count();
  // Rounds up to the next whole multiple, and to the following one when already on a multiple.
  // With an idle interval of 60,000 ms, both 120,000 and 125,000 give 180,000.
  const std::int64_t nextMinute = (nowMs() / minute + 1) * minute;
  virtualLoop.advance(std::chrono::milliseconds(nextMinute - nowMs() - 1));
  EXPECT_FALSE(questionOut()) << "nothing asked before the minute";
  virtualLoop.advance(1ms);
  EXPECT_TRUE(questionOut()) << "asked on the minute";
  virtualLoop.advance(ResponsivenessProbe::kDeadline);
  EXPECT_TRUE(probe_->overdue()) << "the page that began to spin is found";
  // The answered questions before this caused no call, so the callback reports a change of state
  // and not each question.
  EXPECT_EQ(changes, 1);
}

TEST_F(ResponsivenessProbeTest, APageOffScreenIsNotAskedAndIsAskedAtOnceWhenShownAgain) {
  const struct {
    const char* how;
    std::function<void(Gtk::Window&)> hide;
    std::function<bool(Gtk::Window&)> hidden;
    std::function<void(Gtk::Window&)> show;
  } ways[] = {
      {"hidden", [](Gtk::Window& w) { w.set_visible(false); },
       [this](Gtk::Window&) { return !gtk_widget_get_mapped(GTK_WIDGET(view_)); },
       [](Gtk::Window& w) { w.present(); }},
      {"minimized", [](Gtk::Window& w) { w.minimize(); },
       [](Gtk::Window& w) {
         GdkSurface* surface = w.get_surface()->gobj();
         return (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
       },
       [](Gtk::Window& w) { w.unminimize(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    // A new probe for each way of hiding, so that each turn starts at the beginning of its watched
    // period.
    probe_ = std::make_unique<ResponsivenessProbe>(virtualLoop, view_, [this] { ++changes; });
    probe_->resume();
    ASSERT_TRUE(questionOut());
    ASSERT_TRUE(answered());
    way.hide(window);
    ASSERT_TRUE(testing::iterateUntil([&] { return way.hidden(window); }));
    // Longer than the watched period and an idle interval together, so a question would have come
    // due under either rhythm if the view were on screen.
    virtualLoop.advance(ResponsivenessProbe::kWatchedFor + ResponsivenessProbe::kIdleInterval);
    EXPECT_FALSE(questionOut()) << "nothing asked off screen";
    way.show(window);
    ASSERT_TRUE(testing::iterateUntil([&] { return questionOut(); })) << "asked once shown";
    ASSERT_TRUE(answered());
  }
  // Uses the probe of the last turn. Its first watched period ran out while the window was hidden,
  // so finding the hang after one short interval and the deadline shows that being shown began a
  // new period.
  spin();
  virtualLoop.advance(ResponsivenessProbe::kInterval);
  virtualLoop.advance(ResponsivenessProbe::kDeadline);
  EXPECT_TRUE(probe_->overdue()) << "watched every interval again once shown";
}

}  // namespace
}  // namespace quill
