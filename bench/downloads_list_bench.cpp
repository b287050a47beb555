// The downloads list with a full downloads file, on the main thread: building the button with
// its list (as the main screen does at start), the first opening of the list, the loop's turns
// until every row is made, a new download joining the full list and its progress. Run under
// scripts/with-display.
#include <gtk/gtk.h>
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app_harness.h"
#include "core/downloads/download_store.h"
#include "main_loop_wait.h"
#include "temp_home.h"
#include "ui/downloads/downloads_button.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Writes 500 records from the newest to the oldest, d500 down to d1, with start times that fall in
// the same order. Main relies on this when it takes the last record as the oldest.
void writeFullDownloadsFile(const std::string& directory) {
  std::vector<quill::DownloadRecord> records;
  for (int i = 500; i > 0; --i) {
    quill::DownloadRecord record;
    record.id = "d" + std::to_string(i);
    record.url = "https://files.example/" + std::to_string(i) + ".pdf";
    record.fileName = "report " + std::to_string(i) + ".pdf";
    record.directory = directory;
    // Every seventh record has failed, so both kinds of row occur: 71 failed and 429 finished.
    record.state = i % 7 ? quill::DownloadState::finished : quill::DownloadState::failed;
    record.receivedBytes = record.totalBytes = 1000 * i;
    record.startedAt = record.endedAt = 1'700'000'000'000 + i;
    records.push_back(record);
  }
  quill::testing::writeTextFile(quill::downloadsPath(),
                                quill::formatJson(quill::downloadsToJson(records)));
}

// Sorts its own copy, so the caller's samples keep their order. The runs must not be empty.
void printRuns(const char* what, std::vector<double> runs) {
  std::sort(runs.begin(), runs.end());
  std::printf("%s: %.2f ms median (%.2f-%.2f)\n", what, runs[runs.size() / 2], runs.front(),
              runs.back());
}

}  // namespace

int main() {
  if (!gtk_init_check()) {
    std::fprintf(stderr, "Needs a display: run it through scripts/with-display.\n");
    return 1;
  }
  Gtk::init_gtkmm_internals();
  std::vector<double> building, opening, allRows, longestTurn, starting, progress;
  std::size_t rows = 0;
  // Each run gets its own home, app, window and button, so the opening measured is a first one
  // every time.
  for (int run = 0; run < 7; ++run) {
    quill::testing::TempHome home;
    // The file must be in place before the harness starts, because the app is to come up with the
    // full list.
    writeFullDownloadsFile(home.home() + "/Downloads");
    quill::testing::AppHarness harness;
    harness.start();
    rows = harness.app().downloads().records().size();
    Gtk::Window window;
    auto box = std::make_unique<Gtk::Box>();
    window.set_child(*box);
    window.present();
    // The window is on screen before the clock starts, so its own cost stays out of the button's.
    quill::testing::iterateUntil([&] { return window.get_mapped(); });

    auto start = Clock::now();
    auto button = std::make_unique<quill::DownloadsButton>(harness.app());
    box->append(*button);
    // Covers construction and insertion only; mapping the button is waited for afterwards, outside
    // the measurement.
    building.push_back(msSince(start));
    quill::testing::iterateUntil([&] { return button->get_mapped(); });

    start = Clock::now();
    button->popup();
    quill::testing::iterateUntil([&] { return button->listPopover().get_mapped(); });
    bool painted = false;
    // Fetched only once the popover is mapped, as a widget has no frame clock before it is
    // realized.
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(button->listPopover().gobj()));
    const gulong paint = g_signal_connect_swapped(
        clock, "after-paint", G_CALLBACK(+[](bool* done) { *done = true; }), &painted);
    // Being mapped does not mean being drawn, so the opening counts as done only after the clock's
    // next finished paint.
    quill::testing::iterateUntil([&] { return painted; });
    // The handler writes to a variable of this run, so it must not outlive it.
    g_signal_handler_disconnect(clock, paint);
    opening.push_back(msSince(start));

    // The loop's turns until the oldest download has its row.
    const std::string oldest = harness.app().downloads().records().back().id;
    double longest = 0;
    start = Clock::now();
    // The last record's row serves as the sign that all rows exist. The loop gives up after ten
    // seconds, so a row that never comes cannot hang the benchmark.
    while (!button->row(oldest) && msSince(start) < 10'000) {
      const auto turn = Clock::now();
      // One turn at a time, so each can be timed. The call may block until there is something to
      // do, and that wait is part of the turn's time.
      g_main_context_iteration(nullptr, TRUE);
      longest = std::max(longest, msSince(turn));
    }
    allRows.push_back(msSince(start));
    longestTurn.push_back(longest);

    start = Clock::now();
    harness.host.sendEvent("downloadEvent",
                           quill::Value::map({{"downloadId", "new"},
                                              {"state", "started"},
                                              {"profileId", "1"},
                                              {"url", "https://files.example/new.pdf"},
                                              {"suggestedName", "new.pdf"},
                                              {"totalBytes", std::int64_t{2'000'000}},
                                              {"userGesture", true}}));
    // The time includes letting the app settle, not just delivering the event.
    harness.settle();
    starting.push_back(msSince(start));

    start = Clock::now();
    // The same id as above, so this updates the download that has just joined the list and adds no
    // second one.
    harness.host.sendEvent("downloadEvent",
                           quill::Value::map({{"downloadId", "new"},
                                              {"state", "progress"},
                                              {"receivedBytes", std::int64_t{1000}},
                                              {"totalBytes", std::int64_t{2'000'000}}}));
    harness.settle();
    progress.push_back(msSince(start));
    // The button was built on the harness's app, so it is closed, taken out of the box and
    // destroyed while the app still exists.
    button->popdown();
    box->remove(*button);
    button.reset();
    window.destroy();
  }
  // The count comes from the app's records in the last run and shows whether the full file was
  // really loaded.
  std::printf("%zu entries listed\n", rows);
  printRuns("building the button with its list", building);
  printRuns("first opening of the list until painted", opening);
  printRuns("then until every row is made", allRows);
  printRuns("  the longest loop turn meanwhile", longestTurn);
  printRuns("a new download joining the full list", starting);
  printRuns("that download's progress", progress);
  return 0;
}
