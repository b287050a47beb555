// An exception out of a gtkmm handler reaches the log with its reason, and the widget and the
// main loop go on as before.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "log_capture.h"
#include "main_loop_wait.h"
#include "ui/app/signal_handler_failure_log.h"

namespace quill {
namespace {

using testing::iterateUntil;

TEST(SignalHandlerFailureLog, AThrowingHandlerIsLoggedAndTheWidgetAndLoopGoOn) {
  testing::LogCapture log;
  const SignalHandlerFailureLog failures;
  Gtk::Button button;
  int clicks = 0;
  button.signal_clicked().connect([&] {
    if (++clicks == 1) throw std::runtime_error("the click went wrong");
  });
  g_signal_emit_by_name(button.gobj(), "clicked");
  g_signal_emit_by_name(button.gobj(), "clicked");
  EXPECT_EQ(clicks, 2) << "the handler stays connected";

  bool idleRan = false;
  Glib::signal_idle().connect_once([] { throw 3; });
  Glib::signal_idle().connect_once([&] { idleRan = true; });
  EXPECT_TRUE(iterateUntil([&] { return idleRan; }));
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"Handling a window event failed: the click went wrong",
                                      "Handling a window event failed for an unknown reason"}));
}

}  // namespace
}  // namespace quill
