/*
 * Fills the part of a workspace's menu that keeps the workspace as bookmarks and lists the kept
 * ones. refill() rebuilds the rows from the store, and rows_, listed_ and buttons_ share one
 * order, so a row number means the same in each. Clicks go to kept_, and the outcome appears in
 * status_ or closes the menu. Work that finishes later holds a weak reference to self_, by which
 * it notices that the section has gone.
 */
#include "ui/app/kept_workspaces_section.h"

#include <glib/gi18n.h>
#include <glibmm/main.h>

#include "base/async/run_without_waiting.h"
#include "base/utils/text.h"
#include "ui/controls/tooltip.h"

namespace quill {
namespace {

constexpr std::size_t kShownNameCodePoints = 40;

// The plural form follows the language of the catalogue. In English, 1 gives "(1 tile)" and 3
// gives "(3 tiles)". The count is cast to int to match the %d in the texts.
std::string printed(const char* one, const char* many, std::size_t count) {
  gchar* text = g_strdup_printf(g_dngettext(GETTEXT_PACKAGE, one, many, static_cast<gulong>(count)),
                                static_cast<int>(count));
  std::string result = text;
  g_free(text);
  return result;
}

// A managed button belongs to the container it is put in and is deleted with it.
Gtk::Button* smallButton(const char* label, const char* tooltip) {
  auto* button = Gtk::make_managed<Gtk::Button>(label);
  button->set_has_frame(false);
  setTooltip(*button, tooltip);
  return button;
}

}  // namespace

KeptWorkspacesSection::KeptWorkspacesSection(BookmarkStore& store, WorkspaceBookmarks& kept,
                                             std::function<std::size_t()> workspaceIndex,
                                             std::function<void()> close)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 4),
      store_(store),
      kept_(kept),
      workspaceIndex_(std::move(workspaceIndex)),
      close_(std::move(close)),
      self_(std::make_shared<KeptWorkspacesSection*>(this)) {
  keep_.set_label(_("Bookmark all tiles of this workspace"));
  keep_.set_has_frame(false);
  setTooltip(keep_, _("Keep its pages, their profiles and its layout to open them again later"));
  keep_.signal_clicked().connect([this] {
    // Counted before keeping, so the message can give the new total: with 2 kept before, a success
    // says "Kept as bookmarks: 3 workspaces."
    const std::size_t before = store_.bookmarks().workspaces().size();
    const bool made = kept_.keep(workspaceIndex_()).has_value();
    refill();
    status_.set_text(made ? printed("Kept as bookmarks: %d workspace.",
                                    "Kept as bookmarks: %d workspaces.", before + 1)
                          : std::string(_("Nothing to keep: no tile shows a page, or the "
                                          "bookmarks are full.")));
    status_.set_visible(true);
  });
  append(keep_);
  append(rows_);
  status_.add_css_class("quill-muted");
  status_.set_xalign(0);
  status_.set_wrap(true);
  status_.set_max_width_chars(40);
  status_.set_visible(false);
  append(status_);
  refill();
}

KeptWorkspacesSection::~KeptWorkspacesSection() {
  // From here on lock() fails for pending idle calls and openings, before the members they would
  // use are destroyed.
  self_.reset();
}

// Deletes the old rows with their buttons, so pointers from openButton() and forgetButton() do not
// survive a call. It must not run inside a row button's own click.
void KeptWorkspacesSection::refill() {
  while (Gtk::Widget* row = rows_.get_first_child()) rows_.remove(*row);
  listed_.clear();
  buttons_.clear();
  for (const WorkspaceBookmark& workspace : store_.bookmarks().workspaces()) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 2);
    auto* name =
        Gtk::make_managed<Gtk::Label>(displayableText(workspace.name, kShownNameCodePoints) + "  " +
                                      printed("(%d tile)", "(%d tiles)", workspace.tiles.size()));
    name->set_xalign(0);
    name->set_hexpand(true);
    name->set_ellipsize(Pango::EllipsizeMode::END);
    row->append(*name);
    RowButtons buttons{smallButton(_("Open"), _("Open it as a workspace of its own")),
                       smallButton(_("Here"), _("Open its tiles in the shown workspace")),
                       smallButton(_("Forget"), _("Remove this kept workspace"))};
    // The handlers copy the id and not the bookmark, as the store's list may have changed by the
    // time of the click.
    const std::int64_t id = workspace.id;
    buttons.asWorkspace->signal_clicked().connect(
        [this, id] { open(id, WorkspaceBookmarks::Where::newWorkspace); });
    buttons.here->signal_clicked().connect(
        [this, id] { open(id, WorkspaceBookmarks::Where::shownWorkspace); });
    buttons.forget->signal_clicked().connect([this, id] {
      kept_.forget(id);
      // Not now: this runs inside the button's own click.
      Glib::signal_idle().connect_once([self = std::weak_ptr<KeptWorkspacesSection*>(self_)] {
        // By the time the loop is idle the menu may have closed and taken the section with it.
        if (const auto alive = self.lock()) (*alive)->refill();
      });
    });
    for (Gtk::Button* button : {buttons.asWorkspace, buttons.here, buttons.forget})
      row->append(*button);
    rows_.append(*row);
    listed_.push_back(id);
    buttons_.push_back(buttons);
  }
}

Gtk::Button* KeptWorkspacesSection::openButton(std::size_t row, WorkspaceBookmarks::Where where) {
  // A row past the end gives null, not an error.
  if (row >= buttons_.size()) return nullptr;
  return where == WorkspaceBookmarks::Where::newWorkspace ? buttons_[row].asWorkspace
                                                          : buttons_[row].here;
}

Gtk::Button* KeptWorkspacesSection::forgetButton(std::size_t row) {
  return row < buttons_.size() ? buttons_[row].forget : nullptr;
}

void KeptWorkspacesSection::open(std::int64_t id, WorkspaceBookmarks::Where where) {
  runWithoutWaiting(openThenTell(kept_.open(id, where), self_), "Opening a kept workspace");
}

// Static, with a weak reference in place of `this`: the section may be destroyed while the tiles
// are opening, and the opening still runs to its end.
Task<void> KeptWorkspacesSection::openThenTell(Task<WorkspaceBookmarks::Opened> opening,
                                               std::weak_ptr<KeptWorkspacesSection*> self) {
  const WorkspaceBookmarks::Opened opened = co_await opening;
  const auto alive = self.lock();
  if (!alive) co_return;
  KeptWorkspacesSection& section = **alive;
  // The menu stays open to say what did not fit.
  if (opened.leftOut == 0) {
    // Nothing of the section is touched after this call, since closing the menu may destroy it.
    if (section.close_) section.close_();
    co_return;
  }
  // leftOut is at least 1 here, so the message never speaks of 0 tiles.
  section.status_.set_text(printed("%d tile did not open: the workspace is full.",
                                   "%d tiles did not open: the workspace is full.",
                                   opened.leftOut));
  section.status_.set_visible(true);
}

}  // namespace quill
