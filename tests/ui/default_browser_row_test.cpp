#include <gtest/gtest.h>
#include <gtkmm.h>

#include <stdexcept>
#include <string>

#include "ui/modals/default_browser_row.h"

namespace quill {
namespace {

// The desktop's side, as a test wants it.
class ScriptedDefaultBrowser : public DefaultBrowser {
 public:
  explicit ScriptedDefaultBrowser(Status status) : status_(status) {}
  Status status() const override { return status_; }
  // The request is counted before a failure is thrown, so failed attempts count too. The status
  // changes on success alone.
  void makeDefault() override {
    ++requests;
    if (!failure.empty()) throw std::runtime_error(failure);
    status_ = Status::isDefault;
  }
  std::string failure;
  int requests = 0;

 private:
  Status status_;
};

TEST(DefaultBrowserRow, ShowsTheStateAndOffersTheButtonOnlyWhereItCanWorkTable) {
  using Status = DefaultBrowser::Status;
  // When not installed, the button is visible but insensitive; when already the default, it is
  // hidden. The text is matched as a part of the label.
  struct Case {
    Status status;
    std::string text;
    bool buttonShown;
    bool buttonWorks;
  } cases[] = {
      {Status::isDefault, "Quill is the default browser", false, false},
      {Status::notDefault, "open in another browser", true, true},
      {Status::notInstalled, "Install Quill to make it the default browser", true, false},
  };
  for (const Case& c : cases) {
    ScriptedDefaultBrowser browser(c.status);
    DefaultBrowserRow row(browser);
    EXPECT_NE(std::string(row.stateLabel().get_text()).find(c.text), std::string::npos)
        << row.stateLabel().get_text();
    EXPECT_EQ(row.button().get_visible(), c.buttonShown) << c.text;
    EXPECT_EQ(row.button().get_sensitive(), c.buttonWorks) << c.text;
  }
}

TEST(DefaultBrowserRow, ThePressMakesItTheDefaultOrSaysWhyNot) {
  ScriptedDefaultBrowser browser(DefaultBrowser::Status::notDefault);
  DefaultBrowserRow row(browser);
  // Emitting the signal runs the button's handler without a window or a pointer.
  const auto click = [&] { g_signal_emit_by_name(row.button().gobj(), "clicked"); };
  // The thrown text is expected word for word after the row's own prefix. The status is still
  // notDefault, so the button stays usable.
  browser.failure = "cannot become the default for text/html: read-only file system";
  click();
  EXPECT_EQ(browser.requests, 1);
  EXPECT_EQ(std::string(row.stateLabel().get_text()),
            "Could not make Quill the default browser: cannot become the default for text/html: "
            "read-only file system");
  EXPECT_TRUE(row.button().get_sensitive()) << "another try";

  // With no failure set, the second press goes through: two requests in all, and the button
  // disappears.
  browser.failure.clear();
  click();
  EXPECT_EQ(browser.requests, 2);
  EXPECT_NE(std::string(row.stateLabel().get_text()).find("Quill is the default browser"),
            std::string::npos);
  EXPECT_FALSE(row.button().get_visible());
}

}  // namespace
}  // namespace quill
