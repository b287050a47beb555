/*
 * Draws the top bar's downloads button and the rows in its popover. Two listeners feed it: the
 * download manager's drives sync, which places and updates rows, and the progress object's drives
 * showProgress, which sets the bar, the finished sign and the tooltip. Rows are made from the
 * first opening of the popover on, and an idle callback raises the row limit until it covers the
 * list. Rows keep only a download's id, and their buttons hand that id back to the manager.
 */
#include "ui/downloads/downloads_button.h"

#include <glib/gi18n.h>
#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/window.h>

#include <limits>

#include "base/async/run_without_waiting.h"
#include "base/utils/text.h"
#include "base/utils/text_with.h"
#include "core/downloads/download_text.h"
#include "ui/controls/tooltip.h"
#include "ui/theme/app_theme.h"

namespace quill {
namespace {

constexpr int kListWidth = 380;
constexpr int kListMaxHeight = 420;
// More than the list's height shows; each batch takes a few milliseconds.
constexpr std::size_t kRowsAtOnce = 12;
constexpr std::size_t kRowsPerBatch = 10;
// Set once the batches have caught up: from then on each sync gives every download its row at
// once.
constexpr std::size_t kAllRows = std::numeric_limits<std::size_t>::max();

void actionButton(Gtk::Button& button, const char* icon, const char* tooltip) {
  button.set_icon_name(icon);
  setTooltip(button, tooltip);
  button.set_has_frame(false);
  button.set_valign(Gtk::Align::CENTER);
  button.add_css_class("quill-icon-button");
}

// Finds the bar the row's constructor put into its progress box, as the first child; null if the
// first child is missing or of another type.
Gtk::ProgressBar* progressBarOf(Gtk::Box& box) {
  return dynamic_cast<Gtk::ProgressBar*>(box.get_first_child());
}

}  // namespace

// Builds the row's widgets without any data: name, status and the choice of visible buttons come
// from update, which placeRows calls right after making a row.
DownloadRow::DownloadRow(BrowserAppState& app, const std::string& id)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 8), app_(app), id_(id) {
  add_css_class("quill-download-row");
  swatch_.add_css_class("quill-profile-swatch");
  swatch_.set_size_request(10, 10);
  swatch_.set_valign(Gtk::Align::CENTER);
  append(swatch_);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
  texts->set_hexpand(true);
  name_.set_xalign(0);
  name_.set_ellipsize(Pango::EllipsizeMode::MIDDLE);
  name_.set_max_width_chars(36);
  status_.set_xalign(0);
  status_.set_ellipsize(Pango::EllipsizeMode::END);
  status_.add_css_class("quill-muted");
  status_.add_css_class("caption");
  auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
  bar->set_hexpand(true);
  // Must stay the first child of this box, since progressBarOf looks for it there.
  progress_.append(*bar);
  texts->append(name_);
  texts->append(progress_);
  texts->append(status_);
  append(*texts);
  actionButton(cancel_, "process-stop-symbolic", _("Cancel"));
  actionButton(retry_, "view-refresh-symbolic", _("Retry"));
  // The theme draws "document-open" as the open folder of _("Show in folder"): a page instead.
  actionButton(open_, "x-office-document-symbolic", _("Open"));
  actionButton(show_, "folder-open-symbolic", _("Show in folder"));
  cancel_.signal_clicked().connect([this] { app_.downloads().cancel(id_); });
  retry_.signal_clicked().connect([this] { app_.downloads().retry(id_); });
  open_.signal_clicked().connect([this] { app_.downloads().open(id_); });
  show_.signal_clicked().connect([this] { app_.downloads().showInFolder(id_); });
  for (Gtk::Button* button : {&cancel_, &retry_, &open_, &show_}) append(*button);
}

// Runs for each placed row on every sync, so the texts, the colour class and the tooltip are
// compared with what is shown and written only when they differ.
void DownloadRow::update(const DownloadRecord& record) {
  const std::string profileClass = profileStyleClass(app_.config().profiles, record.profileId);
  if (profileClass != profileClass_) {
    // An empty profileClass_ means that no colour has been set yet. The old class has to go first,
    // or the swatch would carry two profiles' colours.
    if (!profileClass_.empty()) swatch_.remove_css_class(profileClass_);
    swatch_.add_css_class(profileClass);
    profileClass_ = profileClass;
  }
  const std::string name = displayableText(record.fileName, 200);
  if (name_.get_text().raw() != name) name_.set_text(name);
  const std::string status = downloadStatusText(record);
  if (status_.get_text().raw() != status) status_.set_text(status);
  const bool running = record.state == DownloadState::inProgress;
  progress_.set_visible(running);
  if (Gtk::ProgressBar* bar = progressBarOf(progress_); bar && running) {
    // With a known total the bar shows the share received: 512 of 2048 bytes gives 0.25, and min
    // holds it at 1.0 if more arrives than was announced. With a total of zero or less there is
    // nothing to divide by, so each update moves the bar one pulse instead.
    if (record.totalBytes > 0)
      bar->set_fraction(std::min(
          1.0, static_cast<double>(record.receivedBytes) / static_cast<double>(record.totalBytes)));
    else
      bar->pulse();
  }
  // A running download offers Cancel, a failed or cancelled one Retry, and a finished one Show in
  // folder. Open is added for a finished download unless its record is marked as a program.
  cancel_.set_visible(running);
  retry_.set_visible(record.state == DownloadState::failed ||
                     record.state == DownloadState::cancelled);
  open_.set_visible(record.state == DownloadState::finished && !record.program);
  show_.set_visible(record.state == DownloadState::finished);
  // Setting a shown widget's tooltip asks the X server where the pointer is: only on a change.
  if (std::string tooltip = record.path(); tooltip != tooltip_) {
    setTooltip(*this, tooltip);
    tooltip_ = std::move(tooltip);
  }
}

std::string DownloadRow::nameText() const {
  return name_.get_text();
}

std::string DownloadRow::statusText() const {
  return status_.get_text();
}

// Builds the button face and the popover's fixed parts, then listens. The closing sync and
// showProgress calls bring in downloads that were there before; sync makes no rows yet, as
// rowLimit_ is still 0.
DownloadsButton::DownloadsButton(BrowserAppState& app) : app_(app) {
  icon_.set_from_icon_name("folder-download-symbolic");
  face_.set_child(icon_);
  progress_.add_css_class("quill-downloads-progress");
  progress_.set_valign(Gtk::Align::END);
  // The overlays lie on top of the icon; without this they would take the pointer events meant for
  // the button.
  progress_.set_can_target(false);
  progress_.set_visible(false);
  face_.add_overlay(progress_);
  finishedSign_.add_css_class("quill-downloads-finished");
  finishedSign_.set_halign(Gtk::Align::END);
  finishedSign_.set_valign(Gtk::Align::START);
  finishedSign_.set_size_request(8, 8);
  finishedSign_.set_can_target(false);
  finishedSign_.set_visible(false);
  face_.add_overlay(finishedSign_);
  set_child(face_);
  set_has_frame(false);
  add_css_class("quill-icon-button");
  set_focus_on_click(false);
  set_valign(Gtk::Align::CENTER);

  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
  content->set_size_request(kListWidth, -1);
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  auto* title = Gtk::make_managed<Gtk::Label>(_("Downloads"));
  title->add_css_class("heading");
  title->set_xalign(0);
  title->set_hexpand(true);
  header->append(*title);
  setTooltip(clear_, _("Remove the finished and failed downloads from this list"));
  clear_.signal_clicked().connect(
      [this] { runWithoutWaiting(app_.downloads().clearEnded(), "Clearing the ended downloads"); });
  header->append(clear_);
  content->append(*header);
  content->append(*Gtk::make_managed<Gtk::Separator>());
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  // The popover grows with its rows up to kListMaxHeight and scrolls beyond that.
  scroller->set_propagate_natural_height(true);
  scroller->set_max_content_height(kListMaxHeight);
  scroller->set_child(list_);
  content->append(*scroller);
  popover_.set_child(*content);
  popover_.add_css_class("quill-downloads");
  set_popover(popover_);
  popover_.signal_show().connect(sigc::mem_fun(*this, &DownloadsButton::startRows));

  listener_ = app_.downloads().addListener([this] { sync(); });
  progressListener_ = app_.downloadsProgress().addListener([this] { showProgress(); });
  // A finish is told on the desktop while the window is not the focused one.
  signal_realize().connect([this] {
    // The window can be asked for only once the button sits in one, hence at realize. A widget can
    // be realized more than once, so a live connection is kept rather than doubled.
    auto* window = dynamic_cast<Gtk::Window*>(get_root());
    if (!window || windowActive_.connected()) return;
    // The signal reports changes only, so the present state is passed on first.
    app_.downloadsProgress().setWindowFocused(window->is_active());
    windowActive_ = window->property_is_active().signal_changed().connect(
        [this, window] { app_.downloadsProgress().setWindowFocused(window->is_active()); });
  });
  sync();
  showProgress();
}

DownloadsButton::~DownloadsButton() {
  // The idle callback, the window's signal and both listeners all call into this object, so each
  // is cut before the members go.
  rowBatches_.disconnect();
  windowActive_.disconnect();
  app_.downloads().removeListener(listener_);
  app_.downloadsProgress().removeListener(progressListener_);
}

void DownloadsButton::showProgress() {
  const DownloadsProgress& progress = app_.downloadsProgress();
  const std::size_t running = progress.running();
  progress_.set_visible(running > 0);
  if (running > 0) {
    // No fraction means the overall share is not known: the bar pulses, and the tooltip leaves out
    // the percentage.
    if (progress.fraction())
      progress_.set_fraction(*progress.fraction());
    else
      progress_.pulse();
  }
  // A running download hides the sign, even if another has just finished; it can show again once
  // nothing runs.
  finishedSign_.set_visible(progress.finishedSign() && running == 0);
  std::string tooltip = _("Downloads");
  if (running > 0) {
    // The cast cuts off decimals: a fraction of 0.456 is told as 45 percent.
    tooltip += " (" + textWith(_("%d running"), static_cast<int>(running));
    if (progress.fraction())
      tooltip += ", " + textWith(_("%d %%"), static_cast<int>(*progress.fraction() * 100));
    tooltip += ")";
  } else if (progress.finishedSign()) {
    tooltip += std::string(" (") + _("finished") + ")";
  }
  // Setting a shown widget's tooltip asks the X server where the pointer is: only on a change.
  if (tooltip != tooltip_) {
    setTooltip(*this, tooltip);
    tooltip_ = std::move(tooltip);
  }
}

// Gives null for an unknown id and also for a download beyond rowLimit_, whose row has not been
// made.
DownloadRow* DownloadsButton::row(const std::string& id) {
  auto it = rows_.find(id);
  return it == rows_.end() ? nullptr : it->second;
}

void DownloadsButton::startRows() {
  // The limit is 0 only before the first opening; later openings find the rows kept up to date by
  // sync.
  if (rowLimit_ > 0) return;
  rowLimit_ = kRowsAtOnce;
  // Makes the first screenful right away, so the popover does not open empty while the idle
  // batches wait their turn.
  sync();
  rowBatches_ = Glib::signal_idle().connect(sigc::mem_fun(*this, &DownloadsButton::addRowBatch));
}

// Raises the limit by one batch per idle call. With 25 downloads it goes from 12 to 22 to 32; the
// next call sees that 32 covers them all, lifts the limit for good and returns false, which ends
// the idle source.
bool DownloadsButton::addRowBatch() {
  if (rowLimit_ >= app_.downloads().records().size()) {
    rowLimit_ = kAllRows;
    return false;
  }
  rowLimit_ += kRowsPerBatch;
  sync();
  return true;
}

// Walks the records in order and moves each row it reuses from rows_ to placed, so whatever is
// left in rows_ at the end has no record within the limit.
void DownloadsButton::placeRows(const std::vector<DownloadRecord>& records) {
  std::map<std::string, DownloadRow*> placed;
  const Gtk::Widget* previous = nullptr;
  for (std::size_t i = 0; i < records.size() && i < rowLimit_; ++i) {
    const std::string& id = records[i].id;
    DownloadRow* row = nullptr;
    if (auto existing = rows_.find(id); existing != rows_.end()) {
      row = existing->second;
      rows_.erase(existing);
      // A row that already follows the right neighbour is left alone, so an update that changes no
      // order moves no widgets. A null previous stands for the start of the list.
      if (row->get_prev_sibling() != previous) {
        if (previous)
          list_.reorder_child_after(*row, *previous);
        else
          list_.reorder_child_at_start(*row);
      }
    } else {
      row = Gtk::make_managed<DownloadRow>(app_, id);
      if (previous)
        list_.insert_child_after(*row, *previous);
      else
        list_.insert_child_at_start(*row);
    }
    row->update(records[i]);
    placed[id] = row;
    previous = row;
  }
  // The list owns the managed rows, so a removed one must not be used again; replacing rows_ next
  // drops the pointers to them.
  for (const auto& [id, row] : rows_) list_.remove(*row);
  rows_ = std::move(placed);
}

// Brings the button and its list in line with the manager's records. It is run by the listener, by
// startRows and by each batch, so it has to give the same result when nothing has changed.
void DownloadsButton::sync() {
  const std::vector<DownloadRecord>& records = app_.downloads().records();
  set_visible(!records.empty());
  placeRows(records);
  clear_.set_sensitive(std::any_of(records.begin(), records.end(),
                                   [](const DownloadRecord& record) { return record.ended(); }));
  // The button itself is hidden when the list is empty, so its popover must not stay open.
  if (records.empty()) popover_.popdown();
}

}  // namespace quill
