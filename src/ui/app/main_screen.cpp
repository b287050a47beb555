/*
 * Builds the browser window's widgets once and afterwards keeps them in step with the app's state.
 * Observed models do not change widgets directly: their notifications call scheduleRebuild, and
 * the next frame's rebuild reads the state afresh and sets visibility, texts and title from it.
 * Button clicks go the other way, into the app's managers, whose notifications then lead back to a
 * rebuild. Dialogs form a stack in dialogs_: each open method builds its content and passes it to
 * presentDialog, and closeDialog takes off the top one and runs its cleanup.
 */
#include "ui/app/main_screen.h"
#include "base/utils/text_with.h"
#include "ui/controls/icon_button.h"

#include <glib/gi18n.h>

#include <glibmm/main.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/label.h>
#include <gtkmm/root.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>
#include <gtkmm/windowcontrols.h>
#include <tuple>

#include "base/async/run_without_waiting.h"
#include "base/utils/spelling_dictionaries.h"
#include "base/utils/text.h"
#include "ui/app/welcome_start_view.h"
#include "ui/controls/reader_names.h"
#include "ui/controls/tooltip.h"
#include "ui/modals/blocking_exceptions_section.h"
#include "ui/modals/help_content.h"
#include "ui/modals/keyboard_section.h"
#include "ui/modals/page_switcher_view.h"
#include "ui/modals/saved_logins_section.h"
#include "ui/modals/settings_dialog.h"
#include "ui/modals/site_permissions_section.h"

namespace quill {
namespace {

// Translators: the Control key as keyboard shortcuts are written, with their "+".
constexpr const char* kModifier = N_("Ctrl+");

// Centred, so that the button keeps its own height instead of stretching with the bar.
void iconButton(Gtk::Button& button, const char* icon, const std::string& tooltip) {
  makeIconButton(button, icon, tooltip);
  button.set_valign(Gtk::Align::CENTER);
}

}  // namespace

MainScreen::MainScreen(BrowserAppState& app, PlatformViewRegistry& views)
    : app_(app),
      views_(views),
      theme_([this] { scheduleRebuild(); }),
      downloadsButton_(app),
      workspaceStrip_(app),
      tileArea_(app, views),
      saveNotice_(app.saveTracker()) {
  add_css_class("quill-root");
  theme_.apply(app_.config().theme, app_.config().profiles);
  buildTopBar();
  buildHiddenStrip();
  column_.append(topBarHandle_);
  column_.append(hiddenStrip_);
  // Outside the top bar: it shows also while the bars are hidden.
  column_.append(saveNotice_);
  column_.append(tileArea_);
  set_child(column_);

  // The tile area calls this when it needs a welcome page. Links of the first callback open as
  // tiles here, while the help dialog sends both kinds to externalLinks.
  tileArea_.setWelcomeFactory([this]() -> HelpContent* {
    auto* welcome = Gtk::make_managed<HelpContent>(
        app_.appInfo(), app_.updateCheck().updateAvailable(), HelpHeight::fill,
        [this](const std::string& url) {
          runWithoutWaiting(app_.browserController().openTile(url), "Opening a tile");
        },
        [this](const std::string& url) { app_.externalLinks().openLink(url); });
    welcome->followKeys(app_.keyboard());
    welcome->setIntroduction(
        *Gtk::make_managed<WelcomeStartView>(app_, [this] { openSettingsDialog(); }));
    welcome->add_css_class("quill-welcome");
    welcome->set_margin_start(24);
    welcome->set_margin_end(24);
    return welcome;
  });

  iconButton(showBars_, "view-reveal-symbolic", textWith(_("Show Bars (%sE)"), _(kModifier)));
  showBars_.add_css_class("quill-show-bars");
  showBars_.set_cursor("pointer");
  showBars_.signal_clicked().connect([this] { app_.uiVisibility().showBars(); });
  // The first placement, possible because buildHiddenStrip has already put the slot in its strip;
  // rebuild moves the button when full screen begins or ends.
  placeShowBarsButton(true);
  buildFullScreenNotice();
  keyTooltips_ = std::make_unique<KeyTooltips>(app_.keyboard());
  // Hide Bars and Show Bars are two buttons for one command, toggleBars: the first lives in the
  // top bar and the second shows only while that bar is hidden.
  for (auto [button, text, command] : {std::tuple{&newTileButton_, "New tile", KeyCommand::newTile},
                                       {&layoutButton_, "Change layout", KeyCommand::cycleLayout},
                                       {&hideBarsButton_, "Hide Bars", KeyCommand::toggleBars},
                                       {&showBars_, "Show Bars", KeyCommand::toggleBars},
                                       {&settingsButton_, "Settings", KeyCommand::settings},
                                       {&helpButton_, "Help", KeyCommand::help}})
    keyTooltips_->add(*button, text, command);

  // The state is moved through each callback, so an eviction is handed over once, either to the
  // undo or to the move.
  toast_ = std::make_unique<EvictionToast>(
      app_.notificationManager(),
      [this](EvictionState state) {
        runWithoutWaiting(app_.pageOpenings().handleUndoEviction(std::move(state)),
                          "Bringing back a replaced tile");
      },
      EvictionToast::MoveOffer{[this] { return app_.workspaces().roomElsewhere(); },
                               [this](EvictionState state) {
                                 runWithoutWaiting(
                                     app_.workspaces().moveEvictedToNewWorkspace(std::move(state)),
                                     "Moving a replaced tile to another workspace");
                               }});
  add_overlay(*toast_);
  closedWorkspaceToast_ =
      std::make_unique<ClosedWorkspaceToast>(app_.closedWorkspaceNotice(), [this] {
        runWithoutWaiting(app_.workspaces().undoCloseWorkspace(),
                          "Bringing back a closed workspace");
      });
  add_overlay(*closedWorkspaceToast_);
  refusedOpenings_ = std::make_unique<RefusedOpeningsToast>(app_.refusedOpeningsNotice());
  add_overlay(*refusedOpenings_);

  // Each source is kept with its listener id, because the destructor needs both to unsubscribe.
  // The listeners carry no detail of what changed; rebuild looks at everything.
  for (Observable* source : std::initializer_list<Observable*>{
           &app_, &app_.tileManager(), &app_.layoutManager(), &app_.uiVisibility(),
           &app_.pageTools(), &app_.unresponsivePages(), &app_.waitingDialogs(),
           &app_.tileActivity(), &app_.readerMode(), &app_.workspaceQuestions(), &app_.keyboard()})
    listeners_.emplace_back(source, source->addListener([this] { scheduleRebuild(); }));
  // Run directly rather than on a tick, so the widgets are right before the first frame is drawn.
  rebuild();
}

MainScreen::~MainScreen() {
  // An open dialog's sections listen to the app's models. Taken out now, they go with this
  // screen rather than with the window, which the accessibility tree keeps them in until it
  // goes, after the models.
  while (!dialogs_.empty()) {
    // Top first, and without the onClosed callbacks that closeDialog would run.
    remove_overlay(*dialogs_.back().layer);
    dialogs_.pop_back();
  }
  // The models may outlive the screen, and these listeners capture this.
  for (auto& [source, id] : listeners_) source->removeListener(id);
  if (rebuildTick_) remove_tick_callback(rebuildTick_);
}

void MainScreen::buildHiddenStrip() {
  // A fixed minimum height of 28 keeps the strip tall enough to drag the window by, even if the
  // desktop puts no buttons in it; -1 leaves the width natural.
  hiddenStripBox_.set_size_request(-1, 28);
  hiddenStripBox_.append(*Gtk::make_managed<Gtk::WindowControls>(Gtk::PackType::START));
  showBarsSlot_.set_hexpand(true);
  showBarsSlot_.set_halign(Gtk::Align::END);
  hiddenStripBox_.append(showBarsSlot_);
  hiddenStripBox_.append(*Gtk::make_managed<Gtk::WindowControls>(Gtk::PackType::END));
  hiddenStrip_.set_child(hiddenStripBox_);
}

// The button's parent is the record of where it is, so no separate flag can disagree with it.
// Three cases follow: already in the right place, placed elsewhere, or not placed yet.
void MainScreen::placeShowBarsButton(bool inStrip) {
  const bool placed = showBars_.get_parent() != nullptr;
  if (placed && (showBars_.get_parent() == &showBarsSlot_) == inStrip) return;
  // A widget can have only one parent, so it has to leave the old one before it is added to the
  // new. The button is a member of this class and survives being without a parent.
  if (placed && inStrip) remove_overlay(showBars_);
  if (placed && !inStrip) showBarsSlot_.remove(showBars_);
  if (inStrip) {
    // Undoes the margin of 8 that the overlay placement sets.
    showBars_.set_margin(0);
    showBars_.set_valign(Gtk::Align::CENTER);
    showBarsSlot_.append(showBars_);
    return;
  }
  showBars_.set_halign(Gtk::Align::END);
  showBars_.set_valign(Gtk::Align::START);
  showBars_.set_margin(8);
  add_overlay(showBars_);
}

void MainScreen::buildFullScreenNotice() {
  fullScreenNotice_.set_text(_(WindowFullScreenNotice::kText));
  fullScreenNotice_.add_css_class("quill-full-screen-notice");
  fullScreenNotice_.set_halign(Gtk::Align::CENTER);
  fullScreenNotice_.set_valign(Gtk::Align::START);
  fullScreenNotice_.set_wrap(true);
  fullScreenNotice_.set_justify(Gtk::Justification::CENTER);
  // Clicks go through the notice to the page below it.
  fullScreenNotice_.set_can_target(false);
  fullScreenNotice_.set_visible(false);
  add_overlay(fullScreenNotice_);
  // The same look, in the middle of the tiles, so that it is seen where they move.
  layoutNotice_.add_css_class("quill-full-screen-notice");
  layoutNotice_.add_css_class("quill-layout-notice");
  layoutNotice_.set_halign(Gtk::Align::CENTER);
  layoutNotice_.set_valign(Gtk::Align::CENTER);
  layoutNotice_.set_can_target(false);
  layoutNotice_.set_visible(false);
  add_overlay(layoutNotice_);
}

void MainScreen::buildTopBar() {
  topBar_.add_css_class("quill-top-bar");
  topBar_.append(startControls_);
  // An empty box whose width rebuild sets, depending on full screen.
  topBar_.append(leadingGap_);
  topBar_.append(workspaceStrip_);
  iconButton(newTileButton_, "list-add-symbolic", textWith(_("New tile (%sT)"), _(kModifier)));
  newTileButton_.signal_clicked().connect(
      [this] { runWithoutWaiting(app_.browserController().openTile(), "Opening a tile"); });
  topBar_.append(newTileButton_);
  auto* spacer = Gtk::make_managed<Gtk::Box>();
  // Takes all the spare width, which pushes the buttons added after it to the far end.
  spacer->set_hexpand(true);
  topBar_.append(*spacer);
  iconButton(updateButton_, "software-update-available-symbolic", _("New version is available"));
  updateButton_.add_css_class("quill-update");
  updateButton_.signal_clicked().connect([this] { app_.updateCheck().openDownloadLink(); });
  iconButton(layoutButton_, "view-grid-symbolic", textWith(_("Change layout (%sL)"), _(kModifier)));
  // The notice is told after the layout has changed, not before.
  layoutButton_.signal_clicked().connect([this] {
    app_.layoutManager().cycleLayout();
    app_.layoutNotice().layoutChanged();
  });
  iconButton(hideBarsButton_, "view-conceal-symbolic",
             textWith(_("Hide Bars (%sE)"), _(kModifier)));
  hideBarsButton_.signal_clicked().connect([this] { app_.uiVisibility().hideBars(); });
  iconButton(settingsButton_, "emblem-system-symbolic",
             textWith(_("Settings (%s,)"), _(kModifier)));
  settingsButton_.signal_clicked().connect([this] { openSettingsDialog(); });
  iconButton(helpButton_, "help-about-symbolic", textWith(_("Help (%sH)"), _(kModifier)));
  helpButton_.signal_clicked().connect([this] { openHelpDialog(); });
  topBar_.append(downloadsButton_);
  for (Gtk::Button* button :
       {&updateButton_, &layoutButton_, &hideBarsButton_, &settingsButton_, &helpButton_})
    topBar_.append(*button);
  topBar_.append(endControls_);
  topBarHandle_.set_child(topBar_);

  // Our own double click: the window handle's built-in one would maximize a second time.
  auto doubleClick = Gtk::GestureClick::create();
  // In the capture phase this gesture sees the press before the window handle's own gesture does.
  doubleClick->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  // The slot holds a plain pointer to the gesture. A RefPtr would make the gesture own itself
  // through its own slot, and it would never be freed.
  doubleClick->signal_pressed().connect(
      [this, gesture = doubleClick.get()](int presses, double x, double y) {
        // The count goes on rising with quick clicks, so a triple click acts once, at its second
        // press.
        if (presses != 2) return;
        // pick returns the innermost widget, often the image inside a button, so the loop climbs
        // through the parents up to the bar.
        Gtk::Widget* target = topBar_.pick(x, y);
        for (Gtk::Widget* w = target; w && w != &topBar_; w = w->get_parent()) {
          if (dynamic_cast<Gtk::Button*>(w)) return;  // a button's own double click
        }
        // Claiming the sequence denies it to the window handle, which would otherwise act on the
        // same double click.
        gesture->set_state(Gtk::EventSequenceState::CLAIMED);
        handleTopBarDoubleTap();
      });
  topBarHandle_.add_controller(doubleClick);
}

void MainScreen::handleTopBarDoubleTap() {
  if (app_.isFullScreen()) return;
  runWithoutWaiting(app_.webviewHost().toggleMaximize(), "Maximizing the window");
}

void MainScreen::scheduleRebuild() {
  // A nonzero id means that a rebuild is already waiting for the next frame.
  if (rebuildTick_) return;
  // One rebuild per frame, however many notifications came.
  rebuildTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
    // Cleared before rebuild, so that a change notified during it can schedule another frame
    // instead of being dropped. Returning false removes this callback.
    rebuildTick_ = 0;
    rebuild();
    return false;
  });
}

// Safe to repeat with unchanged state: everything is computed from the models rather than from the
// previous rebuild.
void MainScreen::rebuild() {
  ++rebuildCount_;
  // The theme comes first, because reader mode takes its dark setting from the result.
  theme_.apply(app_.config().theme, app_.config().profiles);
  app_.readerMode().setDark(theme_.isDark());
  // A page's element in full screen covers the whole window.
  const bool pageFullScreen = app_.pageTools().pageFullScreenTile().has_value();
  const bool topBar = app_.uiVisibility().topBarVisible();
  topBarHandle_.set_visible(topBar && !pageFullScreen);
  const bool fullScreen = app_.isFullScreen();
  hiddenStrip_.set_visible(!topBar && !fullScreen && !pageFullScreen);
  // With hidden bars in a normal window the button sits in the strip. In full screen the strip
  // itself is hidden and would take the button with it, so the button moves onto the overlay.
  placeShowBarsButton(!fullScreen);
  showBars_.set_visible(!topBar && !pageFullScreen);
  // Full screen has no window to close, move or restore.
  for (Gtk::WindowControls* controls : windowControls()) controls->set_visible(!fullScreen);
  fullScreenNotice_.set_visible(fullScreen && !pageFullScreen &&
                                app_.windowFullScreenNotice().shown());
  const std::string leaveText = WindowFullScreenNotice::textFor(app_.keyboard().bindings());
  // Compared first, so that an unchanged text does not cause a new layout on every rebuild.
  if (fullScreenNotice_.get_text().raw() != leaveText) fullScreenNotice_.set_text(leaveText);
  const std::string& layoutText = app_.layoutNotice().shownText();
  if (layoutNotice_.get_text().raw() != layoutText) layoutNotice_.set_text(layoutText);
  layoutNotice_.set_visible(!layoutText.empty() && !pageFullScreen);
  // The wider gap in full screen makes up for the window buttons hidden there.
  leadingGap_.set_size_request(fullScreen ? 12 : 4, -1);
  layoutButton_.set_sensitive(app_.tileManager().count() > 0);
  // A link of nothing but spaces counts as missing, and without a link the button would have
  // nothing to open.
  updateButton_.set_visible(app_.updateCheck().updateAvailable() &&
                            !trimWhitespace(app_.appInfo().links.download).empty());
  workspaceStrip_.sync();
  tileArea_.sync();
  // Task switchers and window lists name the window after the active tile's page.
  if (auto* window = dynamic_cast<Gtk::Window*>(get_root())) {
    const std::string title = app_.pageStates().windowTitle();
    if (std::string(window->get_title()) != title) window->set_title(title);
  }
  // The help content on screen follows the update check like the top bar's button.
  for (HelpContent* help : {tileArea_.welcome(), helpContent_}) {
    if (help) help->setUpdateAvailable(app_.updateCheck().updateAvailable());
  }
  if (!afterFrame_.empty()) {
    // Moved out of the member, so an action that calls runAfterFrame queues for the next frame and
    // not into the list being run. The clear leaves the moved-from vector in a known, empty state.
    auto actions = std::move(afterFrame_);
    afterFrame_.clear();
    // After this frame has been drawn; a slot of ours, so a screen that goes first cancels it.
    Glib::signal_idle().connect_once(
        sigc::bind(sigc::mem_fun(*this, &MainScreen::runActions), std::move(actions)),
        Glib::PRIORITY_DEFAULT_IDLE);
  }
}

void MainScreen::runActions(const std::vector<std::function<void()>>& actions) {
  for (const auto& action : actions) action();
}

// The rebuild is scheduled even if nothing has changed, because it is what empties the queue.
void MainScreen::runAfterFrame(std::function<void()> action) {
  afterFrame_.push_back(std::move(action));
  scheduleRebuild();
}

// The order of these lambdas must match the fields of ScreenHooks. All of them capture this, so
// none may be called after the screen is gone.
ScreenHooks MainScreen::hooks() {
  return {[this](std::function<void()> action) { runAfterFrame(std::move(action)); },
          [this] {
            // Only the app's own widgets lose the focus, never the page the user just clicked.
            auto* root = get_root();
            if (!root) return;
            GtkWidget* focus = gtk_root_get_focus(root->gobj());
            if (focus && tileArea_.isWebContent(Glib::wrap(focus))) return;
            gtk_root_set_focus(root->gobj(), nullptr);
          },
          [this] { openHelpDialog(); },
          [this](const std::string& tileId) {
            // An id without a view, such as that of a tile just closed, is ignored.
            if (TileView* view = tileArea_.tileView(tileId)) view->focusPage();
          },
          [this] { openSettingsDialog(); },
          [this] { openPageSwitcher(); },
          [this] { openHistoryView(); }};
}

void MainScreen::openHistoryView() {
  // Asking again while the view is open only returns the keyboard to its search field, so there is
  // one history view at most.
  if (historyView_) {
    historyView_->searchEntry().grab_focus();
    return;
  }
  // The check keeps a late call from closing another dialog: once this view is closed, its pointer
  // is null.
  historyView_ = Gtk::make_managed<HistoryView>(app_.historyBrowser(), [this] {
    if (historyView_) closeDialog();
  });
  // At most 720 wide, with 40 left free: a window of 500 gives 460, one of 1000 gives 720. The
  // inner max stops a window narrower than 40 from giving a negative width.
  historyView_->set_size_request(std::min(720, std::max(0, get_width() - 40)), -1);
  historyView_->set_valign(Gtk::Align::START);
  // The view is destroyed along with its layer, so the pointer has to be cleared on closing.
  presentDialog(*historyView_, [this] { historyView_ = nullptr; });
  // After presentDialog, which gives the focus to the layer and would take it from the search
  // field.
  historyView_->searchEntry().grab_focus();
}

void MainScreen::openPageSwitcher() {
  if (switcherView_) {
    switcherView_->searchEntry().grab_focus();
    return;
  }
  // Works like the history view: the pointer is both the sign that it is open and the guard
  // against closing something else.
  switcherView_ = Gtk::make_managed<PageSwitcherView>(app_.pageSwitcher(), [this] {
    if (switcherView_) closeDialog();
  });
  switcherView_->set_size_request(std::min(640, std::max(0, get_width() - 40)), -1);
  switcherView_->set_valign(Gtk::Align::START);
  makeReaderDialog(*switcherView_, _("Find a page"));
  presentDialog(*switcherView_, [this] { switcherView_ = nullptr; });
  switcherView_->searchEntry().grab_focus();
}

void MainScreen::openHelpDialog() {
  // The open state is kept in the app's focus model, not here, so dialogOpened must be matched by
  // the dialogClosed in the callback below; without it help could not be opened again.
  if (app_.focus().dialogOpen(AppDialog::help)) return;
  app_.focus().dialogOpened(AppDialog::help);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
  box->add_css_class("quill-dialog");
  makeReaderDialog(*box, _("Help"));
  box->set_size_request(std::min(640, std::max(0, get_width() - 40)), -1);
  auto* close = Gtk::make_managed<Gtk::Button>();
  close->set_icon_name("window-close-symbolic");
  setTooltip(*close, _("Close"));
  close->set_has_frame(false);
  close->set_halign(Gtk::Align::END);
  close->signal_clicked().connect([this] { closeDialog(); });
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  // The scroller grows with its content up to the limit on the next line, and scrolls beyond it. A
  // window 700 high allows 580; one 1000 high would allow 880 and is held to 720.
  scroller->set_propagate_natural_height(true);
  scroller->set_max_content_height(std::clamp(get_height() - 120, 0, 720));
  // Kept in a member so that rebuild can pass on the result of the update check while the dialog
  // is open.
  helpContent_ = Gtk::make_managed<HelpContent>(
      app_.appInfo(), app_.updateCheck().updateAvailable(), HelpHeight::natural,
      [this](const std::string& url) { app_.externalLinks().openLink(url); },
      [this](const std::string& url) { app_.externalLinks().openLink(url); });
  helpContent_->followKeys(app_.keyboard());
  scroller->set_child(*helpContent_);
  box->append(*close);
  box->append(*scroller);
  presentDialog(*box, [this] {
    app_.focus().dialogClosed(AppDialog::help);
    helpContent_ = nullptr;
  });
}

void MainScreen::openSettingsDialog() {
  // Its button lies under any open dialog: only the help dialog, which a key opens, stacks.
  if (dialogOpen() || app_.focus().dialogOpen(AppDialog::settings)) return;
  app_.focus().dialogOpened(AppDialog::settings);
  // The model is built first and then handed over to the dialog, which owns it from there. Its
  // actions return the result of the app's call to the model, unlike the links below, which are
  // started without waiting.
  auto model = std::make_unique<SettingsDialogModel>(
      app_.environmentLoop(), app_.config(),
      SettingsDialogModel::Actions{
          [this](SettingsDraft draft) {
            return app_.settingsWriter().saveFromDialog(std::move(draft));
          },
          [this](std::optional<std::int64_t> profileId) { return app_.history().clear(profileId); },
          [this] { return app_.dataReset().run(); },
          [this](std::optional<std::int64_t> profileId) {
            return app_.downloads().clearEnded(profileId);
          }});
  // A blank documentation link becomes an empty function, so the dialog can tell that there is
  // none. defaultBrowser_ and bookmarkTransfer_ are read here, and are null unless their setters
  // ran before the dialog was opened.
  auto* dialog = Gtk::make_managed<SettingsDialog>(
      std::move(model),
      SettingsDialog::Links{
          [this] {
            runWithoutWaiting(app_.settingsWriter().openSettingsFile(),
                              "Opening the settings file");
          },
          trimWhitespace(app_.appInfo().links.docs.config).empty()
              ? std::function<void()>()
              : [this] { app_.externalLinks().openLink(app_.appInfo().links.docs.config); },
          [this] { closeDialog(); }, defaultBrowser_,
          Gtk::make_managed<SitePermissionsSection>(app_.sitePermissions(), app_.config().profiles),
          Gtk::make_managed<BlockingExceptionsSection>(app_.blockingAllowances(),
                                                       app_.config().profiles),
          Gtk::make_managed<SavedLoginsSection>(app_.webviewHost(), app_.config().profiles),
          Gtk::make_managed<KeyboardSection>(app_.keyboard(),
                                             [this](KeyBindings keys) {
                                               runWithoutWaiting(
                                                   app_.settingsWriter().saveKeys(std::move(keys)),
                                                   "Saving the keys");
                                             }),
          bookmarkTransfer_, installedSpellingDictionaries(spellingDictionaryDirectories()),
          desktopSpellingLanguages()});
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller->set_propagate_natural_height(true);
  // A window 620 high gives 540; one 1000 high would give 920 and is held to 820.
  scroller->set_max_content_height(std::clamp(get_height() - 80, 0, 820));
  scroller->set_size_request(std::min(720, std::max(0, get_width() - 40)), -1);
  // Inside its scrolled window, which keeps the role it was made with.
  makeReaderDialog(*dialog, _("Settings"));
  scroller->set_child(*dialog);
  // The scroller is presented, not the dialog inside it, so a click on its scroll bar counts as
  // inside.
  presentDialog(*scroller, [this] { app_.focus().dialogClosed(AppDialog::settings); });
}

// The layer owns the box and the overlay owns the layer, so removing the layer destroys the whole
// dialog unless something else holds a reference. onClosed is stored and runs after that removal.
void MainScreen::presentDialog(Gtk::Widget& box, std::function<void()> onClosed) {
  auto* layer = Gtk::make_managed<Gtk::Box>();
  layer->add_css_class("quill-dialog-layer");
  layer->set_hexpand(true);
  layer->set_vexpand(true);
  box.set_halign(Gtk::Align::CENTER);
  box.set_valign(Gtk::Align::CENTER);
  // The layer is a horizontal box: without expanding, the dialog would get only its own width at
  // the start, and centring would have no room to work in.
  box.set_hexpand(true);
  layer->append(box);
  // A click on the dark layer around the dialog closes it.
  auto outside = Gtk::GestureClick::create();
  // Climbs from the widget under the pointer. Meeting the dialog's box means the click was inside;
  // running out of parents means it hit the bare layer.
  outside->signal_released().connect([this, layer, target = &box](int, double x, double y) {
    for (Gtk::Widget* w = layer->pick(x, y); w; w = w->get_parent()) {
      if (w == target) return;
    }
    closeDialog();
  });
  layer->add_controller(outside);
  auto keys = Gtk::EventControllerKey::create();
  // Left in the default bubble phase, so a focused widget inside the dialog gets Escape first and
  // may use it itself.
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType) {
        if (keyval != GDK_KEY_Escape) return false;
        closeDialog();
        return true;
      },
      false);
  layer->add_controller(keys);
  // Needed for the grab_focus below: the layer must hold the keyboard for Escape to work before
  // anything in the dialog is focused.
  layer->set_focusable(true);
  add_overlay(*layer);
  dialogs_.push_back({layer, &box, std::move(onClosed)});
  layer->grab_focus();
}

void MainScreen::closeDialog() {
  if (dialogs_.empty()) return;
  // Taken off the stack before the layer is removed, so dialogOpen and dialog already describe
  // what remains while the widgets go away.
  OpenDialog closing = std::move(dialogs_.back());
  dialogs_.pop_back();
  remove_overlay(*closing.layer);
  // The dialog underneath, if any, has the keyboard again: Escape closes it next.
  if (!dialogs_.empty()) dialogs_.back().layer->grab_focus();
  // Runs before the next rebuild, which waits for a frame, so rebuild cannot find helpContent_
  // still pointing at a destroyed widget.
  if (closing.onClosed) closing.onClosed();
  scheduleRebuild();
}

}  // namespace quill
