#include "ui/app/startup_error_window.h"

#include <gtest/gtest.h>

#include <string>

#include "main_loop_wait.h"

namespace quill {
namespace {

using testing::iterateUntil;

TEST(StartupErrorWindowTest, ShowsTheWholeMessageAndQuitClosesIt) {
  const std::string message =
      "Quill Browser cannot write its settings in /home/someone/.config/"
      "com.larkspire.quillbrowser: Permission denied (the directory belongs to another user).";
  StartupErrorWindow window(message);
  bool closeRequested = false;
  window.signal_close_request().connect(
      [&] {
        closeRequested = true;
        return false;
      },
      false);
  window.present();
  ASSERT_TRUE(iterateUntil([&] { return window.get_mapped(); }));
  EXPECT_EQ(window.get_title().raw(), "Quill Browser cannot start");
  EXPECT_EQ(window.messageLabel().get_text().raw(), message);
  // A long path wraps inside the window instead of widening it off the screen.
  EXPECT_LE(window.get_width(), 700);
  // Return or Space quits at once.
  EXPECT_EQ(window.get_focus(), &window.quitButton());

  window.quitButton().activate();
  EXPECT_TRUE(iterateUntil([&] { return !window.get_visible(); }));
  EXPECT_TRUE(closeRequested);
}

}  // namespace
}  // namespace quill
