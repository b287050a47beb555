/*
 * Builds the settings dialog once and then keeps it in step with its model. User input goes to the
 * model; the model tells its listener, and refresh() writes the state back into the widgets, with
 * updating_ set while it does so that the writing is not taken for input. Profile rows are rebuilt
 * separately, on a later turn and only when their ids, order or colours have changed. Clearing the
 * history and resetting the data first open a question at the dialog's end, and the work starts
 * from its confirm button.
 */
#include "ui/modals/settings_dialog.h"

#include <glib/gi18n.h>
#include "ui/modals/spelling_section.h"

#include <gdkmm/frameclock.h>
#include <glib/gi18n.h>
#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/dragsource.h>
#include <gtkmm/droptarget.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/image.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/overlay.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include "base/async/run_without_waiting.h"
#include "base/utils/text.h"
#include "base/utils/text_with.h"
#include "core/config/profile_display.h"
#include "core/config/widget_palette.h"
#include "ui/controls/icon_image.h"
#include "ui/controls/reader_names.h"
#include "ui/controls/tooltip.h"
#include "ui/modals/default_browser_row.h"
#include "ui/modals/profile_identity_row.h"
#include "ui/theme/app_theme.h"

namespace quill {
namespace {

// The style provider is added to this one box's context, so its "box" rule colours no other box.
// Its priority is one above the application's, which lets it win over the application's style
// sheet.
Gtk::Widget* swatch(const std::string& colorText) {
  auto* box = Gtk::make_managed<Gtk::Box>();
  box->set_size_request(48, 24);
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data("box { background-color: " + cssColor(colorFromHex(colorText)) +
                           "; border-radius: 3px; border: 1px solid alpha(currentColor, 0.3); }");
  box->get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  return box;
}

// The profile's colour among the choices: a check mark on it, in the ink that reads on it.
Gtk::Widget* currentSwatch(const std::string& colorText) {
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  overlay->set_child(*swatch(colorText));
  auto* mark = Gtk::make_managed<Gtk::Image>();
  mark->set_from_icon_name("object-select-symbolic");
  mark->add_css_class("quill-current-color-mark");
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(
      "image { color: " + cssColor(readableInk(colorFromHex(colorText), 0xFF000000, 0xFFFFFFFF)) +
      "; }");
  mark->get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  overlay->add_overlay(*mark);
  return overlay;
}

// Builds a row of toggles of which one is active, and records them in `buttons` by key for
// refresh() to set. A switch from "light" to "dark" fires two signals: that of "light", now
// inactive, is ignored, and that of "dark" calls choose("dark").
Gtk::Box* joinedToggles(std::map<std::string, Gtk::ToggleButton*>& buttons,
                        const std::vector<std::pair<std::string, std::string>>& items,
                        std::function<void(const std::string&)> choose) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
  box->add_css_class("linked");
  Gtk::ToggleButton* first = nullptr;
  for (const auto& [key, label] : items) {
    auto* button = Gtk::make_managed<Gtk::ToggleButton>(label);
    if (first)
      button->set_group(*first);
    else
      first = button;
    // The handler needs a copy of its own: `key` refers into the list of items, which is gone by
    // the time of a click.
    const std::string chosen = key;
    button->signal_toggled().connect([button, chosen, choose] {
      if (button->get_active()) choose(chosen);
    });
    buttons[key] = button;
    box->append(*button);
  }
  return box;
}

}  // namespace

// Lays out the sections from top to bottom. The listener and the first refresh() come last,
// because refresh() touches widgets from nearly all the sections, among them history_ and
// bookmarks_, which are null until they are made here.
SettingsDialog::SettingsDialog(std::unique_ptr<SettingsDialogModel> model, Links links)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 10), model_(std::move(model)), links_(std::move(links)) {
  add_css_class("quill-dialog");

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
  auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
  auto* title = Gtk::make_managed<Gtk::Label>(_("Settings"));
  title->add_css_class("title-2");
  title->set_xalign(0);
  auto* subtitle =
      Gtk::make_managed<Gtk::Label>(_("Configure theme, tiles, profiles, and search."));
  subtitle->add_css_class("quill-muted");
  subtitle->set_xalign(0);
  titles->append(*title);
  titles->append(*subtitle);
  titles->set_hexpand(true);
  auto* close = Gtk::make_managed<Gtk::Button>();
  close->set_icon_name("window-close-symbolic");
  setTooltip(*close, _("Close"));
  close->set_has_frame(false);
  close->set_valign(Gtk::Align::START);
  close->signal_clicked().connect([this] { links_.close(); });
  header->append(*titles);
  header->append(*close);
  append(*header);

  // Wraps a toggle's action so that it is skipped while refresh() sets the buttons. The flag is
  // read at the time of the signal, not when the wrapper is made.
  auto guarded = [this](auto action) {
    return [this, action](const std::string& key) {
      if (!updating_) action(key);
    };
  };
  append(*section(_("Theme")));
  auto* themeRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
  themeRow->append(*Gtk::make_managed<Gtk::Label>(_("Browser theme")));
  themeRow->append(*joinedToggles(
      themeButtons_, {{"light", _("Light")}, {"auto", _("Auto")}, {"dark", _("Dark")}},
      guarded([this](const std::string& mode) { model_->selectTheme(mode); })));
  append(*themeRow);

  append(*section(_("Search")));
  auto* searchRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
  searchRow->append(*Gtk::make_managed<Gtk::Label>(_("Search engine")));
  searchRow->append(
      *joinedToggles(engineButtons_,
                     {{"google", "Google"},
                      {"brave", "Brave"},
                      {"duckduckgo", "DuckDuckGo"},
                      {"custom", _("Custom")}},
                     guarded([this](const std::string& key) { model_->selectSearchEngine(key); })));
  append(*searchRow);
  auto* templateLabel = Gtk::make_managed<Gtk::Label>(_("Search URL template"));
  templateLabel->set_xalign(0);
  auto* hint = Gtk::make_managed<Gtk::Label>(_("Use %s where the query should appear"));
  hint->add_css_class("quill-muted");
  hint->set_xalign(0);
  // Filled before its signal is connected, so that the stored template is not reported back as
  // typed. refresh() shows or hides the part around this field but leaves its text alone.
  customSearchEntry_.set_text(model_->customSearchText());
  customSearchEntry_.signal_changed().connect([this] {
    if (!updating_) model_->typeCustomSearch(customSearchEntry_.get_text());
  });
  labelForReaders(customSearchEntry_, *templateLabel);
  customSearch_.append(*templateLabel);
  customSearch_.append(customSearchEntry_);
  customSearch_.append(*hint);
  append(customSearch_);

  append(*section(_("Layout")));
  auto* tilesRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  auto* tilesLabel = Gtk::make_managed<Gtk::Label>(_("Maximum tiles"));
  tilesRow->append(*tilesLabel);
  minus_.set_icon_name("list-remove-symbolic");
  plus_.set_icon_name("list-add-symbolic");
  setReaderName(minus_, _("Fewer tiles"));
  setReaderName(plus_, _("More tiles"));
  setReaderDescription(minus_, _("Lowers the maximum number of tiles by one"));
  setReaderDescription(plus_, _("Raises the maximum number of tiles by one"));
  labelForReaders(maxTilesEntry_, *tilesLabel);
  // No bound is checked here: refresh() turns the buttons off at the ends of their range.
  minus_.signal_clicked().connect([this] { model_->setMaxTiles(model_->maxTiles() - 1); });
  plus_.signal_clicked().connect([this] { model_->setMaxTiles(model_->maxTiles() + 1); });
  maxTilesEntry_.set_width_chars(3);
  maxTilesEntry_.set_max_width_chars(3);
  maxTilesEntry_.set_alignment(0.5);
  maxTilesEntry_.set_input_purpose(Gtk::InputPurpose::DIGITS);
  maxTilesEntry_.set_text(model_->maxTilesText());
  maxTilesEntry_.signal_changed().connect([this] {
    if (!updating_) model_->typeMaxTiles(maxTilesEntry_.get_text());
  });
  tilesRow->append(minus_);
  tilesRow->append(maxTilesEntry_);
  tilesRow->append(plus_);
  append(*tilesRow);
  tilesWarning_.set_text(_("More than 9 tiles isn’t recommended."));
  tilesWarning_.set_xalign(0);
  append(tilesWarning_);

  append(*section(_("Profiles")));
  auto* profilesHint = Gtk::make_managed<Gtk::Label>(_("Profiles help isolate your websites."));
  profilesHint->set_xalign(0);
  append(*profilesHint);
  // Still empty at this point; buildProfileRows() fills it at the end of the constructor and
  // whenever the profiles change.
  append(profileRows_);
  auto* addContent = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  addContent->append(*iconImage("list-add-symbolic"));
  addContent->append(*Gtk::make_managed<Gtk::Label>(_("Add profile")));
  addProfile_.set_child(*addContent);
  setReaderName(addProfile_, _("Add profile"));
  addProfile_.set_halign(Gtk::Align::START);
  addProfile_.signal_clicked().connect([this] {
    // Compared afterwards, because the model may add nothing, and then the last profile is an old
    // one whose name must not take the focus. Setting the id after addProfile() is in time, since
    // the rows are built on a later turn.
    const std::size_t before = model_->profiles().size();
    model_->addProfile();
    // What the user types next names the new profile.
    if (model_->profiles().size() > before) focusProfileId_ = model_->profiles().back().id;
  });
  append(addProfile_);

  // One object supplies two widgets in different places, the row here and the scope chooser beside
  // the clear button, so the dialog owns it rather than a container.
  history_ = std::make_unique<HistorySettings>(*model_);
  append(*section(_("History")));
  append(history_->shareRow());
  append(*section(_("Bookmarks")));
  bookmarks_ = Gtk::make_managed<BookmarkSettings>(*model_, links_.bookmarkTransfer);
  append(*bookmarks_);
  append(*section(_("Spelling")));
  append(*Gtk::make_managed<SpellingSection>(*model_, links_.spellingDictionaries,
                                             links_.desktopSpellingLanguages));
  // From here to the keyboard, a section depends on what the caller passed in its links: without
  // it, the heading is left out along with the content.
  if (links_.defaultBrowser) {
    append(*section(_("Default browser")));
    append(*Gtk::make_managed<DefaultBrowserRow>(*links_.defaultBrowser));
  }
  if (links_.sitePermissions) {
    append(*section(_("Site permissions")));
    append(*links_.sitePermissions);
  }
  if (links_.blockingExceptions) {
    append(*section(_("Blocking exceptions")));
    append(*links_.blockingExceptions);
  }
  if (links_.savedLogins) {
    append(*section(_("Saved logins")));
    append(*links_.savedLogins);
  }
  if (links_.keyboard) {
    append(*section(_("Keyboard")));
    append(*links_.keyboard);
  }

  append(*section(_("Advanced"), SectionStyle::muted));
  auto* careful = Gtk::make_managed<Gtk::Label>(
      _("Be careful - only change these if you know what you're doing."));
  careful->set_xalign(0);
  careful->add_css_class("quill-muted");
  append(*careful);
  auto* files = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  auto* openFile = Gtk::make_managed<Gtk::Button>(_("Open settings.json"));
  openFile->set_has_frame(false);
  openFile->signal_clicked().connect([this] { links_.openSettingsFile(); });
  files->append(*openFile);
  if (links_.openDocs) {
    auto* docs = Gtk::make_managed<Gtk::Button>(_("Documentation"));
    docs->set_has_frame(false);
    docs->signal_clicked().connect([this] { links_.openDocs(); });
    files->append(*docs);
  }
  append(*files);
  auto* dangerous = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  dangerous->set_halign(Gtk::Align::END);
  dangerous->append(history_->scopeChooser());
  for (Gtk::Button* button : {&clearHistory_, &resetData_}) {
    button->add_css_class("destructive-action");
    dangerous->append(*button);
  }
  // These two buttons ask the model to put the question; the work itself starts from confirm_ in
  // buildConfirmation().
  clearHistory_.signal_clicked().connect([this] { model_->askToClearHistory(); });
  resetData_.signal_clicked().connect([this] { model_->askToResetAllData(); });
  append(*dangerous);
  buildConfirmation();
  status_.set_halign(Gtk::Align::END);
  status_.add_css_class("caption");
  append(status_);

  // refresh() leaves the profile rows to a later turn, so they are built directly as well, to be
  // there when the dialog first shows. The queued call then finds the same signature and returns,
  // unless the profiles have changed by then.
  listener_ = model_->addListener([this] { refresh(); });
  refresh();
  buildProfileRows();
}

SettingsDialog::~SettingsDialog() {
  // Removed before close(), so that a change the model reports while closing does not reach the
  // widgets of a dialog being destroyed.
  model_->removeListener(listener_);
  model_->close();
}

Gtk::Widget* SettingsDialog::section(const std::string& title, SectionStyle style) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  box->set_margin_top(8);
  // Uppercased as UTF-8 text, so that accented letters in a translated title change too.
  auto* label = Gtk::make_managed<Gtk::Label>(Glib::ustring(title).uppercase());
  label->add_css_class(style == SectionStyle::muted ? "quill-muted" : "quill-section");
  auto* rule = Gtk::make_managed<Gtk::Separator>();
  rule->set_hexpand(true);
  rule->set_valign(Gtk::Align::CENTER);
  box->append(*label);
  box->append(*rule);
  return box;
}

// Builds the question once, hidden and without text; refreshConfirmation() fills in the words and
// shows it. It has to be appended near the end of the dialog, because scrollToConfirmation() goes
// to the end to bring it into view.
void SettingsDialog::buildConfirmation() {
  confirmation_.add_css_class("quill-confirmation");
  confirmationTitle_.add_css_class("heading");
  confirmationTitle_.set_xalign(0);
  confirmationBody_.set_xalign(0);
  confirmationBody_.set_wrap(true);
  confirmationBody_.set_max_width_chars(60);
  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  buttons->set_halign(Gtk::Align::END);
  confirm_.add_css_class("destructive-action");
  cancel_.signal_clicked().connect([this] { model_->cancelConfirmation(); });
  // The click returns at once while the work goes on; its progress shows through refresh(), which
  // relabels and disables the two buttons that ask.
  confirm_.signal_clicked().connect(
      [this] { runWithoutWaiting(model_->confirm(), "Clearing the chosen data"); });
  buttons->append(cancel_);
  buttons->append(confirm_);
  confirmation_.append(confirmationTitle_);
  confirmation_.append(confirmationBody_);
  clearDownloadsToo_.signal_toggled().connect(
      [this] { model_->setClearDownloadsToo(clearDownloadsToo_.get_active()); });
  confirmation_.append(clearDownloadsToo_);
  confirmation_.append(*buttons);
  confirmation_.set_visible(false);
  append(confirmation_);
  // Escape answers the question first; the next one closes the dialog.
  auto keys = Gtk::EventControllerKey::create();
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType) {
        if (keyval != GDK_KEY_Escape ||
            model_->pendingConfirmation() == SettingsDialogModel::Confirmation::none)
          return false;
        model_->cancelConfirmation();
        return true;
      },
      false);
  add_controller(keys);
}

// Brings the question in line with the model. The check box is updated on each call, but the
// texts, focus and scrolling only when the pending question has changed; otherwise an unrelated
// refresh would pull the focus back to Cancel.
void SettingsDialog::refreshConfirmation() {
  const auto pending = model_->pendingConfirmation();
  clearDownloadsToo_.set_visible(pending == SettingsDialogModel::Confirmation::clearHistory &&
                                 model_->offersClearingDownloads());
  // Written only on a difference, since setting it fires the toggle signal, which calls the model
  // again.
  if (clearDownloadsToo_.get_active() != model_->clearDownloadsToo())
    clearDownloadsToo_.set_active(model_->clearDownloadsToo());
  if (pending == shownConfirmation_) return;
  // Kept because the next line overwrites it, and the end of this method needs to know which
  // button had asked.
  const auto asked = shownConfirmation_;
  shownConfirmation_ = pending;
  const bool asking = pending != SettingsDialogModel::Confirmation::none;
  if (asking) {
    const auto text = model_->confirmationText();
    confirmationTitle_.set_text(text.title);
    confirmationBody_.set_text(text.body);
    confirm_.set_label(text.confirmLabel);
  }
  // The focus goes with the question and comes back to the button that asked it.
  const bool hadFocus =
      confirmation_.get_visible() && (cancel_.has_focus() || confirm_.has_focus());
  // The focus was read before this line on purpose: once hidden, the buttons can no longer hold
  // it.
  confirmation_.set_visible(asking);
  if (asking) {
    // Cancel gets the focus, so an Enter pressed without reading does not start the deletion.
    cancel_.grab_focus();
    // The question is below the buttons; in a dialog taller than the window it would stay out
    // of sight. How far to scroll is known once it is laid out.
    if (auto clock = get_frame_clock()) {
      // Drops a handler left from an earlier question, so that at most one waits for the paint.
      // The frame clock paints after layout, and by then the dialog's new height is known.
      onPaint_.disconnect();
      onPaint_ = clock->signal_paint().connect(
          sigc::mem_fun(*this, &SettingsDialog::scrollToConfirmation));
    }
  } else if (hadFocus) {
    (asked == SettingsDialogModel::Confirmation::clearHistory ? clearHistory_ : resetData_)
        .grab_focus();
  }
}

// The question is the dialog's last part: the end of the scrolled content shows it whole.
void SettingsDialog::scrollToConfirmation() {
  // Makes this a single run; left connected, it would force the view back to the end with each
  // painted frame.
  onPaint_.disconnect();
  auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(get_ancestor(GTK_TYPE_SCROLLED_WINDOW));
  // The question may have been answered before the paint came, and a dialog that sits in no
  // scrolled window has nothing to scroll.
  if (!scroller || !confirmation_.get_visible()) return;
  const auto adjustment = scroller->get_vadjustment();
  // The largest position is the content's height less the visible part: with 1400 of content and
  // 600 visible, the view goes to 800 and shows the last 600.
  adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
}

// Writes the model's state into the widgets; the model's listener calls it after changes. Input
// handlers are held off by updating_ while the toggles and the tile count are set, and the flag
// has to be down again before the user's next input or that input would be lost.
void SettingsDialog::refresh() {
  updating_ = true;
  if (auto it = themeButtons_.find(model_->themeMode()); it != themeButtons_.end())
    it->second->set_active(true);
  // Throws for an engine that has no button, unlike the theme above, where an unknown mode leaves
  // the buttons as they are.
  engineButtons_.at(model_->searchEngine())->set_active(true);
  customSearch_.set_visible(model_->searchEngine() == "custom");
  // Setting the same text again would move the cursor while the user is typing in the field.
  if (std::string(maxTilesEntry_.get_text()) != model_->maxTilesText())
    maxTilesEntry_.set_text(model_->maxTilesText());
  updating_ = false;
  // Minus stops at 1. At the upper limit plus is already off but no warning shows; the warning
  // starts one above it.
  minus_.set_sensitive(model_->maxTiles() > 1);
  plus_.set_sensitive(model_->maxTiles() < SettingsDialogModel::kMaxTilesButtonLimit);
  tilesWarning_.set_visible(model_->maxTiles() > SettingsDialogModel::kMaxTilesButtonLimit);
  addProfile_.set_sensitive(model_->profiles().size() < SettingsDialogModel::kProfilesButtonLimit);
  // While either job runs or a question is open, both buttons are off, so a second question cannot
  // be started on top of the first.
  const bool busy = model_->isClearingHistory() || model_->isResettingData();
  clearHistory_.set_label(model_->isClearingHistory() ? _("Clearing history...")
                                                      : _("Clear history"));
  resetData_.set_label(model_->isResettingData() ? _("Resetting data...") : _("Reset all data"));
  const bool asking = model_->pendingConfirmation() != SettingsDialogModel::Confirmation::none;
  // Set before refreshConfirmation(), which may hand the focus back to one of these buttons: an
  // insensitive one could not take it.
  clearHistory_.set_sensitive(!busy && !asking);
  resetData_.set_sensitive(!busy && !asking);
  history_->refresh();
  bookmarks_->refresh();
  refreshConfirmation();
  status_.set_text(model_->statusMessage());
  status_.set_visible(!model_->statusMessage().empty());
  // Rows go on the next turn: this may run inside a click handler of one of them.
  Glib::signal_idle().connect_once(sigc::mem_fun(*this, &SettingsDialog::buildProfileRows));
}

// Rebuilds the profile rows if the signature made of ids and colours, in order, differs from the
// one last shown. Names, private marks and routes are left out of it on purpose: typing in those
// fields changes the model too, and a rebuild would replace the field under the cursor. Adding,
// removing, moving or recolouring a profile does change it, and that also renews the row indexes
// held by the handlers below.
void SettingsDialog::buildProfileRows() {
  std::string signature;
  for (const EditableProfile& row : model_->profiles())
    signature += std::to_string(row.id) + row.color + ";";
  if (signature == shownProfiles_) return;
  shownProfiles_ = signature;
  while (Gtk::Widget* child = profileRows_.get_first_child()) profileRows_.remove(*child);
  const auto palette = profilePalette(model_->profiles());
  const std::size_t count = model_->profiles().size();
  for (std::size_t index = 0; index < count; ++index) {
    const EditableProfile& profile = model_->profiles()[index];
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    row->set_name("profile-" + std::to_string(profile.id));
    auto* handle = Gtk::make_managed<Gtk::Label>("⠿");
    handle->set_cursor("move");
    hideFromReaders(*handle);
    auto drag = Gtk::DragSource::create();
    // The row's index travels as an int, the same type the drop target below accepts.
    drag->signal_prepare().connect(
        [index](double, double) {
          Glib::Value<int> value;
          value.init(value.value_type());
          value.set(static_cast<int>(index));
          return Gdk::ContentProvider::create(value);
        },
        false);
    handle->add_controller(drag);
    auto drop = Gtk::DropTarget::create(Glib::Value<int>::value_type(),
                                        Gdk::DragAction::COPY | Gdk::DragAction::MOVE);
    // Turns the drop into a place between rows, counted before the move. On the row with index 2
    // and a height of 40, a drop at y = 10 gives 2 and one at y = 30 gives 3. Below the last row
    // this equals the number of profiles, so moveProfile() is also called with that value.
    drop->signal_drop().connect(
        [this, index, row](const Glib::ValueBase& value, double, double y) {
          Glib::Value<int> from;
          from.init(value.gobj());
          // Dropped on the lower half: below this row.
          const std::size_t to = index + (y > row->get_height() / 2.0 ? 1 : 0);
          model_->moveProfile(static_cast<std::size_t>(from.get()), to);
          return true;
        },
        false);
    row->add_controller(drop);

    auto* picker = Gtk::make_managed<Gtk::MenuButton>();
    picker->set_child(*swatch(profile.color));
    setReaderName(*picker, _("Profile colour"));
    auto* choices = Gtk::make_managed<Gtk::FlowBox>();
    choices->set_max_children_per_line(4);
    auto* popover = Gtk::make_managed<Gtk::Popover>();
    for (const std::string& color : palette) {
      auto* choice = Gtk::make_managed<Gtk::Button>();
      // Compared as parsed colours rather than as text, so that two spellings of one colour still
      // match.
      const bool current = colorFromHex(color) == colorFromHex(profile.color);
      choice->set_child(*(current ? currentSwatch(color) : swatch(color)));
      if (current) choice->add_css_class("quill-current-color");
      setTooltip(*choice, current ? textWith(_("%s (current colour)"), color) : color);
      choice->signal_clicked().connect([this, index, color, popover] {
        // Closed before the choice is passed on: a new colour changes the signature, and the
        // rebuild that follows destroys this popover with its row.
        popover->popdown();
        model_->chooseProfileColor(index, color);
      });
      choices->append(*choice);
    }
    popover->set_child(*choices);
    picker->set_popover(*popover);

    auto* name = Gtk::make_managed<Gtk::Entry>();
    name->set_text(profile.label);
    name->set_placeholder_text(_("Profile name"));
    setReaderName(*name, _("Profile name"));
    name->set_hexpand(true);
    // Connected after the name is filled in, so that building the row does not count as typing.
    name->signal_changed().connect(
        [this, index, name] { model_->typeProfileName(index, name->get_text()); });
    auto* remove = Gtk::make_managed<Gtk::Button>();
    remove->set_icon_name("user-trash-symbolic");
    remove->set_has_frame(false);
    setReaderName(*remove, _("Remove profile"));
    // The last profile cannot be removed.
    remove->set_sensitive(count > 1);
    remove->signal_clicked().connect([this, index] { model_->removeProfile(index); });
    for (Gtk::Widget* widget : std::initializer_list<Gtk::Widget*>{handle, picker, name, remove})
      row->append(*widget);
    profileRows_.append(*row);
    if (focusProfileId_ == profile.id) {
      // Used up here, so that a later rebuild does not take the focus again. The whole name is
      // then selected, and the first letter typed replaces it.
      focusProfileId_.reset();
      name->grab_focus();
      name->select_region(0, -1);
    }
    // Goes in as a sibling right after the row, with the same index, so a profile takes up two
    // children of profileRows_. A child's position there is therefore not the profile's index.
    profileRows_.append(*Gtk::make_managed<ProfileIdentityRow>(*model_, index));
  }
}

}  // namespace quill
