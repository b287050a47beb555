// The downloads button with its list, and the question a tile asks, on real GTK widgets over the
// app's side against the stand-in host.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <array>
#include <cmath>

#include "core/downloads/download_store.h"
#include "main_loop_wait.h"
#include "screen_test.h"
#include "widget_search.h"

namespace quill {
namespace {

using testing::iterateUntil;

// A click as the user makes it: only on a button that is shown and can be pressed.
void click(Gtk::Button& button) {
  // A signal emitted by name reaches its handlers even on a hidden or insensitive button, hence
  // the check. A failure returns from this function only, and the calling test goes on without the
  // click.
  ASSERT_TRUE(button.is_visible() && button.is_sensitive());
  g_signal_emit_by_name(button.gobj(), "clicked");
}

// The question's test has two tiles open at once and needs a view for each of them.
AppConfig fourTiles() {
  AppConfig config;
  config.layout.tiles = 4;
  return config;
}

class DownloadsScreenTest : public testing::ScreenTest {
 protected:
  DownloadsScreenTest() : ScreenTest(fourTiles(), 1000, 700) {
    views.registerFactory("browser/webview_view",
                          [](const EmbeddedViewParameters&) -> Gtk::Widget* {
                            return Gtk::make_managed<Gtk::Label>("web");
                          });
  }
  // Relies on a newly opened tile becoming the active one. With no active tile the id is empty,
  // and the wait for its view reports the failure.
  std::string openTile() {
    harness->run(harness->app().browserController().openTile(std::string("https://a.test/")));
    const std::string id = harness->app().tileManager().activeTileId().value_or("");
    EXPECT_TRUE(until([&] { return screen->tileArea().tileView(id) != nullptr; }));
    return id;
  }
  // Settling lets the app take the event in before this returns, so many checks after it read the
  // widgets without waiting.
  void hostSends(Value event) {
    harness->host.sendEvent("downloadEvent", std::move(event));
    harness->settle();
  }
  void started(const std::string& id, const std::string& tileId, bool gesture) {
    hostSends(Value::map({{"downloadId", id},
                          {"state", "started"},
                          {"tileId", tileId},
                          {"profileId", "1"},
                          {"url", "https://a.test/files/" + id + ".pdf"},
                          {"suggestedName", id + ".pdf"},
                          {"totalBytes", std::int64_t{2'000'000}},
                          {"userGesture", gesture},
                          {"pageUrl", "https://a.test/"}}));
  }
  // Gives the method and the download together, such as "cancelDownload a". At least one call must
  // have been recorded.
  std::string lastHostCall() const {
    const auto& call = harness->host.calls().back();
    return call.method + " " + call.arguments.stringOr("downloadId");
  }
};

TEST_F(DownloadsScreenTest, TheButtonAppearsWithTheFirstDownloadAndEachRowOffersWhatFitsItsState) {
  const std::string tileId = openTile();
  DownloadsButton& button = screen->downloadsButton();
  EXPECT_FALSE(button.get_visible());
  started("a", tileId, true);
  ASSERT_TRUE(until([&] { return button.get_visible(); }));
  button.popup();
  ASSERT_TRUE(until([&] { return button.listPopover().get_mapped(); }));

  hostSends(Value::map({{"downloadId", "a"},
                        {"state", "progress"},
                        {"receivedBytes", std::int64_t{500'000}},
                        {"totalBytes", std::int64_t{2'000'000}}}));
  // The same row pointer is used through cancel, retry and finish, so the list must update a row
  // in place and not build a new one when its state changes.
  DownloadRow* row = button.row("a");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->nameText(), "a.pdf");
  // The sizes are formatted by GLib here as well, so the expected text follows the locale. Each
  // string is the caller's to free.
  gchar* received = g_format_size(500'000);
  gchar* total = g_format_size(2'000'000);
  EXPECT_EQ(row->statusText(), std::string(received) + " of " + total);
  g_free(received);
  g_free(total);
  // The four buttons are compared as one value, so a button that shows when it should not fails
  // the check just as a missing one does.
  struct Shown {
    bool cancel, retry, open, show;
    bool operator==(const Shown&) const = default;
  };
  auto shown = [&] {
    return Shown{row->cancelButton().get_visible(), row->retryButton().get_visible(),
                 row->openButton().get_visible(), row->showButton().get_visible()};
  };
  EXPECT_EQ(shown(), (Shown{true, false, false, false}));
  // The only entry is still running, so there is nothing to clear.
  EXPECT_FALSE(button.clearButton().get_sensitive());

  click(row->cancelButton());
  harness->settle();
  EXPECT_EQ(lastHostCall(), "cancelDownload a");
  // The test sends no event for the cancel: the click alone must bring the row to its cancelled
  // state.
  EXPECT_EQ(shown(), (Shown{false, true, false, false}));
  EXPECT_EQ(row->statusText(), "Cancelled");

  click(row->retryButton());
  harness->settle();
  EXPECT_EQ(lastHostCall(), "retryDownload a");
  // A retry keeps the id, and this event has neither address nor name: the row goes on with those
  // it got at the first start, as the path a.pdf further down shows.
  hostSends(Value::map({{"downloadId", "a"}, {"state", "started"}}));
  // The partial file is on disk before the finish is reported, three bytes long to agree with
  // receivedBytes. The path handed to the folder view afterwards no longer ends in .part.
  testing::writeTextFile(tempHome.home() + "/Downloads/a.pdf.part", "pdf");
  hostSends(Value::map({{"downloadId", "a"}, {"state", "finished"}, {"receivedBytes", 3}}));
  EXPECT_EQ(shown(), (Shown{false, false, true, true}));
  EXPECT_TRUE(button.clearButton().get_sensitive());
  click(row->showButton());
  EXPECT_EQ(harness->shownInFolder.back(), tempHome.home() + "/Downloads/a.pdf");

  // The finished download was the only entry, so clearing empties the list and the button goes
  // with it.
  click(button.clearButton());
  EXPECT_TRUE(until([&] { return !button.get_visible(); }));
}

TEST_F(DownloadsScreenTest, TheButtonShowsTheProgressUnderItsIconAndASignWhenOneFinishes) {
  const std::string tileId = openTile();
  DownloadsButton& button = screen->downloadsButton();
  started("a", tileId, true);
  ASSERT_TRUE(until([&] { return button.get_mapped(); }));
  // The bar is there from the start of the download, before any progress has been reported.
  EXPECT_TRUE(until([&] { return button.progressBar().get_mapped(); }));
  hostSends(Value::map({{"downloadId", "a"},
                        {"state", "progress"},
                        {"receivedBytes", std::int64_t{500'000}},
                        {"totalBytes", std::int64_t{2'000'000}}}));
  // 500,000 of 2,000,000 bytes is 0.25, which the tooltip gives as 25 %.
  EXPECT_DOUBLE_EQ(button.progressBar().get_fraction(), 0.25);
  EXPECT_EQ(std::string(button.get_tooltip_text()), "Downloads (1 running, 25 %)");
  EXPECT_FALSE(button.finishedSign().get_visible());
  testing::writeTextFile(tempHome.home() + "/Downloads/a.pdf.part", "pdf");
  hostSends(Value::map({{"downloadId", "a"}, {"state", "finished"}, {"receivedBytes", 3}}));
  EXPECT_FALSE(button.progressBar().get_visible());
  EXPECT_TRUE(until([&] { return button.finishedSign().get_mapped(); }));
  // The sign's time passes on the harness's virtual clock, so nothing really waits for it.
  harness->loop.advance(DownloadsProgress::kFinishedSignTime);
  EXPECT_FALSE(button.finishedSign().get_visible());
  EXPECT_EQ(std::string(button.get_tooltip_text()), "Downloads");
}

// The list's rows were made under the light theme and hidden when it changed: their names must
// take the dark theme's ink all the same, or they read dark on dark.
TEST_F(DownloadsScreenTest, TheListFollowsALiveSwitchOfTheTheme) {
  const std::string tileId = openTile();
  started("a", tileId, true);
  DownloadsButton& button = screen->downloadsButton();
  ASSERT_TRUE(until([&] { return button.get_visible(); }));
  // The list is opened once to get its row made under the first theme, then closed, so that the
  // first switch finds an existing, hidden row.
  button.popup();
  ASSERT_TRUE(until([&] { return button.row("a") && button.row("a")->get_mapped(); }));
  button.popdown();
  ASSERT_TRUE(until([&] { return !button.listPopover().get_mapped(); }));
  // Dark comes twice, so the switch is checked in both directions and also back to a theme the row
  // has already had.
  for (const char* mode : {"dark", "light", "dark"}) {
    // A copy is changed, and only in its mode. The colors reference below points into this copy,
    // which lives until the end of the round.
    AppConfig config = harness->app().config();
    config.theme.mode = mode;
    const ModeColors& colors =
        std::string(mode) == "dark" ? config.theme.colors.dark : config.theme.colors.light;
    harness->run(harness->app().applyConfig(config));
    // GTK's own dark preference has to follow the mode before the list is opened again and its ink
    // is read.
    ASSERT_TRUE(until([&] {
      return Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() ==
             (std::string(mode) == "dark");
    }));
    button.popup();
    ASSERT_TRUE(until([&] { return button.row("a")->get_mapped(); }));
    auto* name = testing::findLabel(*button.row("a"), "a.pdf");
    ASSERT_TRUE(name);
    // GTK keeps each channel as a fraction from 0 to 1. Rounding gives the whole number back,
    // where cutting off the fraction could land one below it.
    const auto inkOf = [](Gtk::Widget& widget) {
      const Gdk::RGBA color = widget.get_style_context()->get_color();
      return std::array<int, 3>{static_cast<int>(std::lround(color.get_red() * 255)),
                                static_cast<int>(std::lround(color.get_green() * 255)),
                                static_cast<int>(std::lround(color.get_blue() * 255))};
    };
    // The theme's color packs red, green and blue into one number: 0x1A2B3C gives 26, 43 and 60.
    const std::array<int, 3> text{static_cast<int>((colors.text >> 16) & 0xFF),
                                  static_cast<int>((colors.text >> 8) & 0xFF),
                                  static_cast<int>(colors.text & 0xFF)};
    // The streamed text is built only on a failure, so it reads the ink once more and shows what
    // the label had when the wait ran out.
    EXPECT_TRUE(until([&] { return inkOf(*name) == text; }))
        << mode << ": the name is drawn in " << ::testing::PrintToString(inkOf(*name))
        << ", the theme's text is " << ::testing::PrintToString(text);
    // Closed again, and waited for, so that the next round also switches the theme while the row
    // is hidden.
    button.popdown();
    ASSERT_TRUE(until([&] { return !button.listPopover().get_mapped(); }));
  }
}

TEST_F(DownloadsScreenTest, AQuestionShowsInTheTileThatAskedAndOnlyThere) {
  // The asking tile is opened first and the other after it, so the question comes from a tile that
  // is not active, and the check on the active tile means something.
  const std::string asking = openTile();
  const std::string other = openTile();
  started("q", asking, false);
  TileView* askingView = screen->tileArea().tileView(asking);
  TileView* otherView = screen->tileArea().tileView(other);
  ASSERT_TRUE(until([&] { return askingView->downloadQuestion().get_visible(); }));
  EXPECT_FALSE(otherView->downloadQuestion().get_visible());
  EXPECT_EQ(askingView->downloadQuestion().titleText(),
            "This page wants to save \u201Cq.pdf\u201D.");
  EXPECT_FALSE(screen->downloadsButton().get_visible()) << "nothing is listed before the answer";
  EXPECT_EQ(harness->app().tileManager().activeTileId(), other) << "the question takes nothing";

  // Saving is what sends the decision to the host, hides the question and puts the download in the
  // list.
  ASSERT_NE(askingView->downloadQuestion().saveButton(), nullptr);
  click(*askingView->downloadQuestion().saveButton());
  EXPECT_TRUE(until([&] { return lastHostCall() == "decideDownload q"; }));
  EXPECT_TRUE(until([&] { return !askingView->downloadQuestion().get_visible(); }));
  EXPECT_TRUE(screen->downloadsButton().get_visible());
}

// A downloads file full from earlier runs: 500 entries, newest first, every seventh failed.
void writeFullDownloadsFile(const std::string& directory) {
  // The number decides everything: 497 and 301 are multiples of 7 and failed, while 500 and 302
  // finished. A larger number also has a later time, so the order in the file and the order by
  // time agree.
  std::vector<DownloadRecord> records;
  for (int i = 500; i > 0; --i) {
    DownloadRecord record;
    record.id = "d" + std::to_string(i);
    record.url = "https://files.test/" + std::to_string(i) + ".pdf";
    record.fileName = "report " + std::to_string(i) + ".pdf";
    record.directory = directory;
    record.state = i % 7 ? DownloadState::finished : DownloadState::failed;
    record.receivedBytes = record.totalBytes = 1000 * i;
    record.startedAt = record.endedAt = 1'700'000'000'000 + i;
    records.push_back(record);
  }
  testing::writeTextFile(downloadsPath(), formatJson(downloadsToJson(records)));
}

// The downloads button alone in a window, over an app that starts with a full downloads file.
class FullDownloadsListTest : public testing::TempHomeTest {
 protected:
  // The file has to be written before the harness starts, because the app takes its earlier
  // downloads from it at the start. The button comes last, as it needs the running app.
  FullDownloadsListTest() {
    writeFullDownloadsFile(tempHome.home() + "/Downloads");
    harness = std::make_unique<testing::AppHarness>();
    harness->start();
    button = std::make_unique<DownloadsButton>(harness->app());
    window.set_child(*button);
    window.present();
  }
  ~FullDownloadsListTest() override {
    // An open popover holds the keyboard: the next tests type through the same X server.
    button->popdown();
    EXPECT_TRUE(iterateUntil([&] { return !button->listPopover().get_mapped(); }));
    // The button leaves the window before it is deleted, and is deleted while the app it refers to
    // still exists.
    window.unset_child();
    button.reset();
    window.destroy();
  }
  // Each round lets the harness do its pending work before the condition is read, so both GTK's
  // loop and the app's move on while waiting.
  bool until(const std::function<bool()>& condition) {
    return iterateUntil([&] {
      harness->settle();
      return condition();
    });
  }
  // The names down the list from the download's row, as far as rows are made.
  std::vector<std::string> namesFrom(const std::string& id) {
    // An id without a row gives an empty list. The cast relies on each sibling in the list being a
    // DownloadRow.
    std::vector<std::string> names;
    for (Gtk::Widget* row = button->row(id); row; row = row->get_next_sibling())
      names.push_back(static_cast<DownloadRow*>(row)->nameText());
    return names;
  }

  // Members are destroyed in reverse order, so the harness, declared first, outlives the window
  // and the button that uses its app.
  std::unique_ptr<testing::AppHarness> harness;
  Gtk::Window window;
  std::unique_ptr<DownloadsButton> button;
};

TEST_F(FullDownloadsListTest, RowsAreMadeWhenTheListIsShownNewestFirstAndActOnTheirDownload) {
  const auto& records = harness->app().downloads().records();
  ASSERT_EQ(records.size(), kMaxDownloadRecords) << "the newest are kept";
  ASSERT_TRUE(until([&] { return button->get_mapped(); }));
  // The button is already on screen here, so it is opening the list, not showing the button, that
  // makes the rows.
  EXPECT_EQ(button->row("d500"), nullptr) << "no row before the list is first shown";

  button->popup();
  ASSERT_TRUE(until([&] { return button->listPopover().get_mapped() && button->row("d500"); }));
  // Waited for apart from d500, as the rows need not all be there when the first one is. From 500
  // down to 301 makes 200 entries, which is what the limit has to be.
  ASSERT_TRUE(until([&] { return button->row("d301") != nullptr; })) << "the oldest kept";
  std::vector<std::string> expected;
  for (int i = 500; i > 500 - static_cast<int>(kMaxDownloadRecords); --i)
    expected.push_back("report " + std::to_string(i) + ".pdf");
  EXPECT_EQ(namesFrom("d500"), expected);
  EXPECT_EQ(button->row("d301")->statusText(), "Failed");

  // 497 is 71 times 7, so it failed and offers a retry. 302 is one more than 43 times 7, so it
  // finished and offers its folder.
  click(button->row("d497")->retryButton());
  harness->settle();
  EXPECT_EQ(harness->host.calls().back().method, "retryDownload");
  EXPECT_EQ(harness->host.calls().back().arguments.stringOr("downloadId"), "d497");
  click(button->row("d302")->showButton());
  EXPECT_EQ(harness->shownInFolder.back(), tempHome.home() + "/Downloads/report 302.pdf");

  // A new download goes on top; the rows below stay as they were.
  DownloadRow* newest = button->row("d500");
  // The user gesture gets this download listed without a question.
  harness->host.sendEvent("downloadEvent", Value::map({{"downloadId", "new"},
                                                       {"state", "started"},
                                                       {"profileId", "1"},
                                                       {"url", "https://files.test/new.pdf"},
                                                       {"suggestedName", "new.pdf"},
                                                       {"totalBytes", std::int64_t{2'000'000}},
                                                       {"userGesture", true}}));
  ASSERT_TRUE(until([&] { return button->row("new") != nullptr; }));
  // These compare widgets, not names: the old top row must be the very same object, now one place
  // lower.
  EXPECT_EQ(button->row("new")->get_next_sibling(), newest);
  EXPECT_EQ(button->row("d500"), newest);

  click(button->clearButton());
  ASSERT_TRUE(until([&] { return button->row("d500") == nullptr; }));
  // Clearing takes out finished and failed entries alike. The retried 497 was three places below
  // 500 and now follows the new one directly.
  EXPECT_EQ(namesFrom("new"), (std::vector<std::string>{"new.pdf", "report 497.pdf"}))
      << "the new one and the retried one are under way";
  EXPECT_FALSE(button->clearButton().get_sensitive());
}

}  // namespace
}  // namespace quill
