#include "ui/tiles/tile_view.h"
#include "base/utils/text_with.h"
#include "ui/controls/icon_button.h"

#include <glib/gi18n.h>
#include <glibmm/main.h>
#include <gtkmm/dragicon.h>
#include <gtkmm/dragsource.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/picture.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <cmath>
#include <string_view>

#include "base/async/run_without_waiting.h"
#include "base/channel/webview_channel_names.h"
#include "base/utils/debug_log.h"
#include "base/utils/text.h"
#include "base/utils/url_utils.h"
#include "core/config/profile_button_texts.h"
#include "core/config/profile_display.h"
#include "core/config/profile_route_text.h"
#include "core/page/zoom_levels.h"
#include "core/permissions/permission_prompt_text.h"
#include "ui/app/logo_texture.h"
#include "ui/controls/layout_log.h"
#include "ui/controls/reader_names.h"
#include "ui/controls/tooltip.h"
#include "ui/theme/app_theme.h"

namespace quill {
namespace {

// Translators: the Control key as keyboard shortcuts are written, with their "+".
constexpr const char* kModifier = N_("Ctrl+");
// The buttons a mouse's side buttons report.
constexpr guint kBackButton = 8;
constexpr guint kForwardButton = 9;
// A page may put anything into an error's message or address; laying out a megabyte of text
// would freeze the window, so the error page shows the beginning only. Wrapping a run without
// spaces costs time that grows with the square of its length: a few lines' worth is enough.
constexpr std::size_t kShownTextLimit = 400;
// How near the top of a page in full screen the pointer brings its notice back.
constexpr double kTopEdge = 2;

std::string shortened(const std::string& text) {
  return truncatedUtf8(text, kShownTextLimit);
}

Gtk::Button* iconButton(Gtk::Button& button, const char* icon, const std::string& tooltip) {
  makeIconButton(button, icon, tooltip);
  return &button;
}

// The label breaks into lines rather than make the button, and so the tile, wider than its
// place.
void wrapLabelOf(Gtk::Button& button) {
  auto* label = dynamic_cast<Gtk::Label*>(button.get_child());
  if (!label) return;
  label->set_wrap(true);
  label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  label->set_justify(Gtk::Justification::CENTER);
}

Gtk::Widget* logoFrame() {
  auto* logo = Gtk::make_managed<Gtk::Image>(loadLogoTexture());
  logo->set_pixel_size(120);
  logo->set_halign(Gtk::Align::CENTER);
  return logo;
}

}  // namespace

TileView::TileView(BrowserAppState& app, PlatformViewRegistry& views, std::string tileId)
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      app_(app),
      views_(views),
      tileId_(std::move(tileId)),
      entry_(
          {[this](const std::string& text) { return app_.history().suggestionsFor(tileId_, text); },
           [this](const std::string& text) { submit(text); }, [this] { refreshContextualButton(); },
           [this] { app_.focus().cancelAddressEdit(tileId_); },
           [this] { app_.pageStates().addressFieldLeft(tileId_); },
           [this](const std::string& text) {
             return app_.addressCompletion().rowsFor(tileId_, text);
           }}),
      hungPrompt_(app_.environmentLoop()),
      prompt_(app_.environmentLoop()),
      downloadQuestion_(app_.environmentLoop(), app_.downloads(), tileId_) {
  add_css_class("quill-tile");
  setReaderRole(*this, GTK_ACCESSIBLE_ROLE_GROUP);
  set_overflow(Gtk::Overflow::HIDDEN);
  buildBar();
  buildContent();
  append(bar_);
  append(hungPrompt_);
  append(prompt_);
  append(downloadQuestion_);
  append(contentOverlay_);
  buildFocusCycle();
  for (TilePromptBar* question :
       {&hungPrompt_, &prompt_, static_cast<TilePromptBar*>(&downloadQuestion_)})
    question->setFocusOnClose([this] { keepFocusInTile(); });

  // A press anywhere makes the tile active, without taking the press from what is under it.
  auto press = Gtk::GestureClick::create();
  press->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  press->set_button(0);
  press->signal_pressed().connect(
      [this](int, double, double) { app_.focus().activateTileInPlace(tileId_); });
  add_controller(press);
  // Wherever the focus comes from, the tile that has it is the active one: keys never land in
  // another tile.
  auto focus = Gtk::EventControllerFocus::create();
  focus->signal_enter().connect([this] {
    if (app_.tileManager().activeTileId() != tileId_) app_.focus().activateTileInPlace(tileId_);
  });
  add_controller(focus);
  followMouseNavigationButtons();
  refresh();
}

// The mouse's back and forward buttons act on the tile under the pointer, page or bar; the
// page does not also see them.
void TileView::followMouseNavigationButtons() {
  auto buttons = Gtk::GestureClick::create();
  buttons->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  buttons->set_button(0);
  buttons->signal_pressed().connect([this, gesture = buttons.get()](int, double, double) {
    const guint button = gesture->get_current_button();
    if (button != kBackButton && button != kForwardButton) return;
    gesture->set_state(Gtk::EventSequenceState::CLAIMED);
    if (button == kBackButton)
      runWithoutWaiting(app_.browserController().goBack(tileId_), "Going back");
    else
      runWithoutWaiting(app_.browserController().goForward(tileId_), "Going forward");
  });
  add_controller(buttons);
}

// A tile closed before its next turn must not be refreshed then.
TileView::~TileView() {
  pendingRefresh_.disconnect();
  pendingFocusMove_.disconnect();
}

TilePtr TileView::tile() const {
  return app_.tileManager().findTile(tileId_);
}

void TileView::buildBar() {
  bar_.add_css_class("quill-browser-bar");
  bar_.set_margin_start(4);
  bar_.set_margin_end(4);

  auto* grip = Gtk::make_managed<Gtk::Label>("⠿");
  grip->add_css_class("quill-muted");
  hideFromReaders(*grip);
  setReaderName(dragHandle_, _("Move tile"));
  dragHandle_.append(*grip);
  dragHandle_.set_margin_start(4);
  setTooltip(dragHandle_,
             textWith(_("Drag to move (%s1 then 2); onto a workspace to move it there; "
                        "right-click to choose"),
                      _(kModifier)));
  dragHandle_.set_cursor("move");
  dragHandle_.set_valign(Gtk::Align::CENTER);
  auto drag = Gtk::DragSource::create();
  drag->set_actions(Gdk::DragAction::MOVE);
  drag->signal_prepare().connect(
      [this](double, double) {
        Glib::Value<Glib::ustring> value;
        value.init(value.value_type());
        value.set(tileId_);
        return Gdk::ContentProvider::create(value);
      },
      false);
  drag->signal_drag_begin().connect([this](const Glib::RefPtr<Gdk::Drag>& started) {
    const TilePtr current = tile();
    auto* card = Gtk::make_managed<Gtk::Label>(current ? current->title : "");
    card->add_css_class("quill-drag-preview");
    card->set_size_request(220, 140);
    card->set_wrap(true);
    card->set_lines(2);
    card->set_ellipsize(Pango::EllipsizeMode::END);
    card->set_max_width_chars(18);
    Gtk::DragIcon::get_for_drag(started)->set_child(*card);
  });
  dragHandle_.add_controller(drag);
  workspaceMenu_ = std::make_unique<TileWorkspaceMenu>(dragHandle_, app_, tileId_);

  iconButton(back_, "go-previous-symbolic", _("Back (Ctrl+[)"));
  back_.signal_clicked().connect(
      [this] { runWithoutWaiting(app_.browserController().goBack(tileId_), "Going back"); });
  iconButton(close_, "window-close-symbolic", textWith(_("Close tile (%sW)"), _(kModifier)));
  keyTooltips_.add(back_, _("Back"), KeyCommand::goBack);
  keyTooltips_.add(close_, _("Close tile"), KeyCommand::closeTile);
  close_.signal_clicked().connect([this] {
    runWithoutWaiting(app_.browserController().closeTile(tileId_), "Closing the tile");
  });
  iconButton(contextual_, "view-refresh-symbolic", _("Refresh (Ctrl+R)"));
  contextual_.signal_clicked().connect([this] {
    if (entry_.fieldHasFocus()) {
      entry_.submitText();
    } else if (app_.pageStates().isLoading(tileId_)) {
      runWithoutWaiting(app_.browserController().stopLoading(tileId_), "Stopping the page's load");
    } else {
      runWithoutWaiting(app_.browserController().reload(tileId_), "Reloading the tile");
    }
  });

  // The zoom level shows while it is not 100 %; a click puts it back.
  zoom_.add_css_class("quill-zoom-level");
  zoom_.add_css_class("numeric");
  zoom_.set_has_frame(false);
  zoom_.set_focus_on_click(false);
  zoom_.set_valign(Gtk::Align::CENTER);
  zoom_.set_visible(false);
  setTooltip(zoom_, textWith(_("Reset zoom (%s0)"), _(kModifier)));
  zoom_.signal_clicked().connect([this] { app_.pageTools().resetZoom(tileId_); });

  notificationBadge_.add_css_class("quill-badge");
  notificationBadge_.set_valign(Gtk::Align::CENTER);
  notificationBadge_.set_visible(false);
  dialogBadge_.add_css_class("quill-badge");
  dialogBadge_.set_valign(Gtk::Align::CENTER);
  dialogBadge_.set_text(WaitingDialogs::kBadgeText);
  setTooltip(dialogBadge_, _(WaitingDialogs::kBadgeTooltip));
  dialogBadge_.set_visible(false);
  for (Gtk::Widget* widget : std::initializer_list<Gtk::Widget*>{
           &dragHandle_, &profileBox_, &back_, &connectionMark_, &identity_, &entry_,
           &bookmarkStar_, &blockingShield_, &zoom_, &reader_, &sound_, &dialogBadge_,
           &notificationBadge_, &contextual_, &close_})
    bar_.append(*widget);
  // Stop sits where reload does; a gap keeps it from being taken for close.
  close_.set_margin_start(10);
  bar_.insert_child_after(profileMenu_, profileBox_);
  bar_.insert_child_after(privateMark_, profileMenu_);
}

void TileView::buildContent() {
  content_.set_vexpand(true);
  content_.set_hexpand(true);
  contentOverlay_.set_child(content_);
  linkTarget_.add_css_class("quill-link-target");
  linkTarget_.set_halign(Gtk::Align::START);
  linkTarget_.set_valign(Gtk::Align::END);
  // The middle goes first: the scheme and host on the left, the end of the path on the right.
  linkTarget_.set_ellipsize(Pango::EllipsizeMode::MIDDLE);
  linkTarget_.set_max_width_chars(80);
  linkTarget_.set_single_line_mode(true);
  linkTarget_.set_can_target(false);
  linkTarget_.set_visible(false);
  contentOverlay_.add_overlay(linkTarget_);
  // The address never makes the tile wider than its place.
  contentOverlay_.set_clip_overlay(linkTarget_, true);
  loadProgress_.add_css_class("quill-load-progress");
  loadProgress_.set_valign(Gtk::Align::START);
  loadProgress_.set_can_target(false);
  loadProgress_.set_visible(false);
  contentOverlay_.add_overlay(loadProgress_);
  buildFullScreenNotice();
}

void TileView::buildFullScreenNotice() {
  fullScreenNotice_.add_css_class("quill-full-screen-notice");
  fullScreenNotice_.set_halign(Gtk::Align::CENTER);
  fullScreenNotice_.set_valign(Gtk::Align::START);
  // Wrapped, never cut: the site's name is the point of it.
  fullScreenNotice_.set_wrap(true);
  fullScreenNotice_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  fullScreenNotice_.set_justify(Gtk::Justification::CENTER);
  fullScreenNotice_.set_max_width_chars(60);
  fullScreenNotice_.set_can_target(false);
  fullScreenNotice_.set_visible(false);
  contentOverlay_.add_overlay(fullScreenNotice_);
  contentOverlay_.set_clip_overlay(fullScreenNotice_, true);
  // Seen before the page, which takes the pointer's motion for itself.
  auto motion = Gtk::EventControllerMotion::create();
  motion->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  motion->signal_motion().connect([this](double, double y) {
    if (y <= kTopEdge && app_.pageTools().pageFullScreenTile() == tileId_)
      app_.pageTools().pointerAtTopEdge();
  });
  add_controller(motion);
}

void TileView::refreshFullScreenNotice(bool pageFullScreen) {
  const std::string& text = app_.pageTools().fullScreenNoticeText();
  const bool shown = pageFullScreen && !text.empty();
  if (shown && std::string(fullScreenNotice_.get_text()) != text) fullScreenNotice_.set_text(text);
  fullScreenNotice_.set_visible(shown);
}

// The blank and error pages are built when first shown: most tiles only ever show a web page.
void TileView::showPage(const char* name) {
  if (!content_.get_child_by_name(name)) {
    if (std::string_view(name) == "blank") content_.add(buildBlankPage(), name);
    if (std::string_view(name) == "error") content_.add(buildErrorPage(), name);
  }
  content_.set_visible_child(name);
}

Gtk::Widget& TileView::buildBlankPage() {
  auto* blank = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 12);
  blank->set_margin(24);
  blank->set_valign(Gtk::Align::CENTER);
  blank->append(*logoFrame());
  auto* profileLine = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  profileLine->set_halign(Gtk::Align::CENTER);
  // Small tiles cut the texts short instead of growing wider than their place.
  auto* profileCaption = Gtk::make_managed<Gtk::Label>(_("Active profile:"));
  profileCaption->set_ellipsize(Pango::EllipsizeMode::END);
  activeProfileLabel_.set_ellipsize(Pango::EllipsizeMode::END);
  profileLine->append(*profileCaption);
  activeProfileSwatch_.set_size_request(16, 16);
  activeProfileSwatch_.set_valign(Gtk::Align::CENTER);
  activeProfileSwatch_.add_css_class("quill-profile-swatch");
  profileLine->append(activeProfileSwatch_);
  activeProfileLabel_.add_css_class("title-4");
  profileLine->append(activeProfileLabel_);
  blank->append(*profileLine);
  auto* explanation = Gtk::make_managed<Gtk::Label>(
      _("Profiles help isolate websites and credentials so you can open the same sites with "
        "different logins."));
  explanation->set_wrap(true);
  explanation->set_justify(Gtk::Justification::CENTER);
  explanation->add_css_class("quill-muted");
  explanation->add_css_class("caption");
  blank->append(*explanation);
  updateLink_.set_label(_("New version available"));
  updateLink_.set_has_frame(false);
  updateLink_.set_halign(Gtk::Align::CENTER);
  updateLink_.set_cursor("pointer");
  updateLink_.add_css_class("quill-update");
  updateLink_.signal_clicked().connect([this] { app_.updateCheck().openDownloadLink(); });
  wrapLabelOf(updateLink_);
  blank->append(updateLink_);
  appendReportButton(*blank);
  // Centred while it fits; scrolled in a tile too low for it.
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller->set_child(*blank);
  return *scroller;
}

Gtk::Widget& TileView::buildErrorPage() {
  auto* error = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
  error->set_margin(24);
  error->set_valign(Gtk::Align::CENTER);
  error->append(*logoFrame());
  auto* title = Gtk::make_managed<Gtk::Label>(_("Page couldn't be loaded"));
  title->add_css_class("quill-error-title");
  title->set_wrap(true);
  title->set_justify(Gtk::Justification::CENTER);
  error->append(*title);
  // Long words (addresses above all) break anywhere rather than widen the tile.
  for (Gtk::Label* text : {&errorMessage_, &errorUrl_}) {
    text->set_wrap(true);
    text->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    text->set_justify(Gtk::Justification::CENTER);
  }
  errorUrl_.add_css_class("quill-muted");
  errorUrl_.set_selectable(true);
  error->append(errorMessage_);
  error->append(errorUrl_);
  // The tile's bar may have no room for its own Reload, or be hidden.
  errorReload_.set_label(_("Reload"));
  errorReload_.set_halign(Gtk::Align::CENTER);
  errorReload_.add_css_class("suggested-action");
  errorReload_.signal_clicked().connect([this] {
    runWithoutWaiting(app_.browserController().reload(tileId_), "Reloading the tile");
  });
  error->append(errorReload_);
  acceptCertificate_.set_label(_("Accept the risk and continue"));
  acceptCertificate_.set_halign(Gtk::Align::CENTER);
  acceptCertificate_.add_css_class("destructive-action");
  acceptCertificate_.set_visible(false);
  acceptCertificate_.signal_clicked().connect(
      [this] { app_.navigation().acceptCertificateRisk(tileId_); });
  error->append(acceptCertificate_);
  for (Gtk::Button* button : {&errorReload_, &acceptCertificate_}) wrapLabelOf(*button);
  appendReportButton(*error);
  // Centred while it fits; scrolled when a long message or address makes it taller than the tile.
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller->set_child(*error);
  return *scroller;
}

// "Report a problem", when the application information names where.
void TileView::appendReportButton(Gtk::Box& page) {
  const std::string reportBug(trimWhitespace(app_.appInfo().links.reportBug));
  if (reportBug.empty()) return;
  auto* report = Gtk::make_managed<Gtk::Button>(_("Report a problem"));
  report->set_has_frame(false);
  report->set_halign(Gtk::Align::CENTER);
  report->signal_clicked().connect([this, reportBug] { app_.externalLinks().openLink(reportBug); });
  wrapLabelOf(*report);
  page.append(*report);
}

bool TileView::holdsWebContent(const Gtk::Widget* widget) const {
  for (const Gtk::Widget* w = widget; w && webContent_; w = w->get_parent()) {
    if (w == webContent_) return true;
  }
  return false;
}

bool TileView::holdsPage(const Gtk::Widget* widget) const {
  return widget != webContent_ && holdsWebContent(widget);
}

void TileView::logAddressFieldPlace() {
  static const bool enabled = g_getenv("QUILL_LOG_LAYOUT") != nullptr;
  if (!enabled || !entry_.get_mapped()) return;
  for (Gtk::Widget* button = profileBox_.get_first_child(); button;
       button = button->get_next_sibling()) {
    if (button->has_css_class("selected"))
      LayoutLog::logPlace(*button, "tile " + tileId_ + " profile button", loggedProfilePlace_);
  }
  GtkNative* native = gtk_widget_get_native(GTK_WIDGET(entry_.gobj()));
  graphene_rect_t bounds;
  if (!native || !gtk_widget_compute_bounds(GTK_WIDGET(entry_.gobj()), GTK_WIDGET(native), &bounds))
    return;
  // The surface holds the window's shadow too: its coordinates are what X input goes by.
  double surfaceX = 0, surfaceY = 0;
  gtk_native_get_surface_transform(native, &surfaceX, &surfaceY);
  const auto rounded = [](double value) { return std::to_string(std::lround(value)); };
  std::string place = rounded(bounds.origin.x + surfaceX) + "," +
                      rounded(bounds.origin.y + surfaceY) + " size " + rounded(bounds.size.width) +
                      "x" + rounded(bounds.size.height);
  if (place == loggedAddressFieldPlace_) return;
  loggedAddressFieldPlace_ = place;
  debugLog("[Layout] tile " + tileId_ + " address field at " + place);
}

void TileView::focusPage() {
  if (!webContent_ || content_.get_visible_child() != webContent_) return;
  auto* root = get_root();
  GtkWidget* focus = root ? gtk_root_get_focus(root->gobj()) : nullptr;
  if (focus && holdsWebContent(Glib::wrap(focus))) return;
  // The embedded widget knows which of its parts takes the keys; the page's own inner widgets
  // would swallow them.
  webContent_->grab_focus();
}

void TileView::keepFocusInTile() {
  Gtk::Widget* shown = content_.get_visible_child();
  if (shown && shown == webContent_ && webContent_->grab_focus()) return;
  if (shown && shown->child_focus(Gtk::DirectionType::TAB_FORWARD)) return;
  entry_.grab_focus();
}

std::string TileView::visibleContent() const {
  return content_.get_visible_child_name();
}

// The room the tile gives its bar, not the tile's width: the frame and the bar's margins take
// their part. A bar that asks for more than that is laid out wider than its tile, so its own width
// alone would keep it wide.
int TileView::barRoom() {
  Gtk::Widget* frame = get_parent();
  graphene_rect_t bounds;
  if (!frame || !gtk_widget_compute_bounds(GTK_WIDGET(bar_.gobj()), frame->gobj(), &bounds))
    return bar_.get_width();
  const int inset = static_cast<int>(bounds.origin.x);
  return std::min(bar_.get_width(), frame->get_width() - 2 * inset);
}

void TileView::followBarWidth() {
  if (!bar_.get_visible()) return;
  const int width = barRoom();
  entry_.setBarWidth(width);
  const bool wide = width >= kNarrowBarWidth;
  const bool wholeLabels =
      ProfileButtonTexts::labelsFit(app_.config().profiles, width, kBarWithoutProfiles);
  const bool roomForTitle = width >= PageIdentity::kTitleBarWidth;
  if (wide == barWide_ && wholeLabels == wholeProfileLabels_ && roomForTitle == roomForTitle_)
    return;
  barWide_ = wide;
  wholeProfileLabels_ = wholeLabels;
  roomForTitle_ = roomForTitle;
  // Called while the tile area allocates: change the bar on the next turn, not now.
  if (!pendingRefresh_.connected()) {
    pendingRefresh_ = Glib::signal_idle().connect([this] {
      refresh();
      return false;
    });
  }
}

void TileView::refresh() {
  const TilePtr current = tile();
  if (!current) return;
  entry_.bind(app_.pageStates().addressField(tileId_));
  fieldFocus_.watch(app_.pageStates().addressField(tileId_));
  const bool wide = barWide_;
  refreshBarShown(*current);
  // A narrow bar drops the profile buttons and packs the rest closer; back and reload stay for
  // the mouse at every width a tile gets.
  profileBox_.set_visible(wide && app_.config().profiles.size() >= 2);
  profileMenu_.set_visible(wide);
  privateMark_.show(findProfile(app_.config().profiles, current->profileId));
  if (wide)
    bar_.remove_css_class("compact");
  else
    bar_.add_css_class("compact");
  bar_.set_spacing(wide ? 4 : 1);
  connectionMark_.setCompact(!wide);
  entry_.set_width_chars(wide ? 6 : 3);
  refreshProfiles(*current);
  refreshContextualButton();
  applyFrameStyle(*current);
  refreshContent(*current);
  refreshPageTexts();
  refreshReaderName(*current);
  connectionMark_.show(ConnectionMark::of(app_.pageStates().connection(tileId_)));
  blockingShield_.show(app_.blockingShield(tileId_));
  refreshBookmarkStar(*current);
  // A narrow bar keeps its room for going back, reloading and closing.
  if (!wide) {
    blockingShield_.set_visible(false);
    bookmarkStar_.set_visible(false);
  }
  refreshUpdateLink();
  refreshHungPagePrompt();
  refreshPermissionPrompt(*current);
  refreshNotificationBadge();
  refreshDialogBadge();
  refreshPageTools(*current);
  refreshActivity();
}

void TileView::refreshActivity() {
  const TileActivity::State state = app_.tileActivity().stateOf(tileId_);
  sound_.show(state);
  reader_.show(app_.readerMode().shown(tileId_), app_.readerMode().available(tileId_),
               app_.readerMode().problem(tileId_));
  loadProgress_.set_visible(state.loading);
  if (state.loading) loadProgress_.set_fraction(state.progress);
}

void TileView::refreshBookmarkStar(const TileInfo& tile) {
  const bool canBookmark = !isBlankTileUrl(tile.url) && !isInternalAddress(tile.url);
  bookmarkStar_.show(canBookmark, app_.tileBookmarks().bookmarkOf(tileId_));
  if (app_.tileBookmarks().takeEditRequest(tileId_)) bookmarkStar_.openEditor();
}

void TileView::refreshHungPagePrompt() {
  UnresponsivePages& pages = app_.unresponsivePages();
  if (!pages.noticeShown(tileId_)) {
    hungPrompt_.clear();
    return;
  }
  auto wait = [this] { app_.unresponsivePages().wait(tileId_); };
  hungPrompt_.ask(
      _(UnresponsivePages::kMessage), _(UnresponsivePages::kDetail),
      {{_(UnresponsivePages::kWaitLabel), wait},
       {_(UnresponsivePages::kStopLabel), [this] { app_.unresponsivePages().stop(tileId_); }}},
      wait, _("you wait for the page"));
}

void TileView::refreshPermissionPrompt(const TileInfo& tile) {
  const PendingPermission* pending = app_.sitePermissions().pending(tileId_);
  if (!pending) {
    prompt_.clear();
    return;
  }
  const PermissionPromptText text =
      permissionPromptText(*pending, profileLabel(app_.config().profiles, tile.profileId));
  auto answer = [this](PermissionAnswer answer) {
    return [this, answer] { app_.sitePermissions().answer(tileId_, answer); };
  };
  prompt_.ask(text.question, text.detail,
              {{_("Deny"), answer(PermissionAnswer::deny)},
               {_("Only this time"), answer(PermissionAnswer::allowOnce)},
               {_("Allow"), answer(PermissionAnswer::allow), true}},
              answer(PermissionAnswer::dismiss), _("the site is denied this time"));
}

void TileView::refreshNotificationBadge() {
  const std::int64_t unread = app_.webNotifications().unread(tileId_);
  notificationBadge_.set_visible(unread > 0);
  if (unread <= 0) return;
  notificationBadge_.set_text(unread > 99 ? "99+" : std::to_string(unread));
  const int count = static_cast<int>(unread);
  setTooltip(notificationBadge_,
             textWith(g_dngettext(GETTEXT_PACKAGE, "%d notification from this tile",
                                  "%d notifications from this tile", count),
                      count));
}

void TileView::refreshDialogBadge() {
  dialogBadge_.set_visible(app_.waitingDialogs().waiting(tileId_));
}

void TileView::refreshPageTools(const TileInfo& tile) {
  const bool zoomed = !ZoomLevels::isDefault(tile.zoom);
  zoom_.set_visible(zoomed);
  // Translators: a tile's zoom level, as "150%".
  if (zoomed) zoom_.set_label(textWith(_("%d%%"), ZoomLevels::percent(tile.zoom)));
  // A page's element in full screen has the whole tile, and the tile the whole window.
  const bool pageFullScreen = app_.pageTools().pageFullScreenTile() == tileId_;
  refreshFullScreenNotice(pageFullScreen);
  if (pageFullScreen) {
    add_css_class("page-full-screen");
    bar_.set_visible(false);
    if (findBar_) findBar_->set_visible(false);
    return;
  }
  remove_css_class("page-full-screen");
  const std::shared_ptr<FindBarModel> find = app_.pageTools().findBar(tileId_);
  if (findBar_ || find->isOpen()) findBar().show(find);
}

FindBar& TileView::findBar() {
  if (!findBar_) {
    findBar_ = std::make_unique<FindBar>(FindBar::Actions{
        [this](const std::string& query) { app_.pageTools().setFindQuery(tileId_, query); },
        [this](FindDirection direction) { app_.pageTools().findStep(tileId_, direction); },
        [this] { app_.pageTools().closeFind(tileId_); }});
    findBar_->set_visible(false);
    insert_child_after(*findBar_, downloadQuestion_);
  }
  return *findBar_;
}

void TileView::refreshPageTexts() {
  const std::string title = app_.pageStates().pageTitle(tileId_);
  identity_.show(app_.pageStates().favicon(tileId_), title, roomForTitle_);
  if (title != shownTitle_) {
    shownTitle_ = title;
    setTooltip(entry_, title);
    if (title.empty()) entry_.set_has_tooltip(false);
  }
  std::string link = app_.pageStates().hoveredLink(tileId_);
  // A typed address is shown as loading here until its page arrives in the field.
  if (const std::string loading = app_.pageStates().loadingUrl(tileId_);
      link.empty() && !loading.empty())
    link = textWith(_("Loading %s"), loading);
  const bool showLink = !link.empty() && content_.get_visible_child_name() == "web";
  if (std::string(linkTarget_.get_text()) != link) linkTarget_.set_text(link);
  linkTarget_.set_visible(showLink);
}

void TileView::refreshBarShown(const TileInfo& tile) {
  bar_.set_visible(app_.uiVisibility().shouldShowTileBarForUrl(tile.url) || fieldFocus_.focused());
}

void TileView::buildFocusCycle() {
  for (Gtk::DrawingArea* edge : {&focusBeforeBar_, &focusAfterPage_}) {
    edge->set_focusable(false);
    hideFromReaders(*edge);
  }
  prepend(focusBeforeBar_);
  append(focusAfterPage_);
  signal_realize().connect([this] {
    auto* window = dynamic_cast<Gtk::Window*>(get_root());
    if (!window) return;
    windowFocus_ = window->property_focus_widget().signal_changed().connect(
        [this, window] { focusChangedInWindow(*window); });
  });
  signal_unrealize().connect([this] { windowFocus_.disconnect(); });
}

// The engine gives its view an empty child of its own, which Tab past the page's end reaches
// before anything after the page.
bool TileView::isPagesHelper(Gtk::Widget* focus) {
  return focus && !focus->get_first_child() && focus->get_width() == 0 &&
         focus->get_height() == 0 && focus->is_ancestor(contentOverlay_);
}

void TileView::focusChangedInWindow(Gtk::Window& window) {
  Gtk::Widget* focus = window.get_focus();
  const bool cameFromInside = focusWasInside_;
  focusWasInside_ = focus && focus->is_ancestor(*this);
  // Only a focus inside goes round: one coming from elsewhere enters the tile as it always did.
  if (focusWasInside_ != cameFromInside)
    for (Gtk::DrawingArea* edge : {&focusBeforeBar_, &focusAfterPage_})
      edge->set_focusable(focusWasInside_);
  const bool beforeBar = focus == &focusBeforeBar_;
  if (!cameFromInside || (!beforeBar && focus != &focusAfterPage_ && !isPagesHelper(focus))) return;
  // Forward past the page: into the bar. Back past the bar: into the page, at its end.
  const bool forward = !beforeBar;
  const Gtk::DirectionType direction =
      forward ? Gtk::DirectionType::TAB_FORWARD : Gtk::DirectionType::TAB_BACKWARD;
  // Once the toolkit's own move has ended, before the next key.
  pendingFocusMove_.disconnect();
  pendingFocusMove_ = Glib::signal_idle().connect(
      [this, &window, focus, forward, direction] {
        if (window.get_focus() != focus) return false;
        Gtk::Widget& first = forward ? static_cast<Gtk::Widget&>(bar_) : contentOverlay_;
        Gtk::Widget& second = forward ? static_cast<Gtk::Widget&>(contentOverlay_) : bar_;
        window.unset_focus();
        const bool moved = (first.get_visible() && first.child_focus(direction)) ||
                           (second.get_visible() && second.child_focus(direction));
        if (!moved) focus->grab_focus();
        return false;
      },
      Glib::PRIORITY_HIGH);
}

void TileView::refreshReaderName(const TileInfo& tile) {
  const std::string title = app_.pageStates().pageTitle(tileId_);
  const std::string profile = profileLabel(app_.config().profiles, tile.profileId);
  gchar* name = g_strdup_printf(_("%s, profile %s"),
                                title.empty() ? _("Blank page") : title.c_str(), profile.c_str());
  if (readerName_ != name) {
    readerName_ = name;
    setReaderName(*this, readerName_);
  }
  g_free(name);
  const bool active = app_.tileManager().activeTileId() == tileId_;
  if (readerActive_ != active) {
    readerActive_ = active;
    setReaderSelected(*this, active);
  }
}

void TileView::applyFrameStyle(const TileInfo& tile) {
  const bool active = app_.tileManager().activeTileId() == tileId_;
  const bool blank = isBlankTileUrl(tile.url);
  for (const char* name : {"active", "inactive", "blank"}) remove_css_class(name);
  add_css_class(blank ? "blank" : active ? "active" : "inactive");
  // The active tile's frame is drawn in full colour, blank or not.
  if (active)
    add_css_class("current");
  else
    remove_css_class("current");
  // The colours come from the theme's shared sheet: a sheet per tile would cost a style
  // cascade of its own and would not reach the tile's children.
  const std::string profileClass = profileStyleClass(app_.config().profiles, tile.profileId);
  if (profileClass == profileClass_) return;
  for (Gtk::Widget* widget : std::initializer_list<Gtk::Widget*>{this, &activeProfileSwatch_}) {
    if (!profileClass_.empty()) widget->remove_css_class(profileClass_);
    widget->add_css_class(profileClass);
  }
  profileClass_ = profileClass;
}

void TileView::refreshProfiles(const TileInfo& tile) {
  const auto& profiles = app_.config().profiles;
  std::string signature = std::to_string(tile.profileId) + (wholeProfileLabels_ ? "W" : "");
  for (const ProfileConfig& profile : profiles)
    signature += "|" + std::to_string(profile.id) + profile.label + profile.color +
                 profileButtonTooltip(profile);
  activeProfileLabel_.set_text(profileLabel(profiles, tile.profileId));
  if (signature == shownProfiles_) return;
  shownProfiles_ = signature;
  while (Gtk::Widget* child = profileBox_.get_first_child()) profileBox_.remove(*child);
  const std::vector<std::string> texts = ProfileButtonTexts::of(profiles, wholeProfileLabels_);
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    const ProfileConfig& profile = profiles[i];
    const bool selected = profile.id == tile.profileId;
    auto* button = Gtk::make_managed<Gtk::Button>(texts[i]);
    setTooltip(*button, profileButtonTooltip(profile));
    if (profile.isPrivate) button->add_css_class("private");
    button->set_size_request(28, 28);
    button->set_focus_on_click(false);
    button->add_css_class("quill-profile-button");
    button->add_css_class(profileStyleClass(profiles, profile.id));
    if (selected) button->add_css_class("selected");
    const std::int64_t id = profile.id;
    button->signal_clicked().connect([this, id, selected] {
      if (selected) return;
      const TilePtr current = this->tile();
      if (current)
        runWithoutWaiting(app_.browserController().switchProfile(tileId_, id, current->url),
                          "Switching the tile's profile");
    });
    profileBox_.append(*button);
  }
}

void TileView::switchToNewPrivateProfile() {
  runWithoutWaiting(app_.privateProfiles().switchToNewPrivateProfile(tileId_),
                    "Making a new private profile");
}

void TileView::refreshContextualButton() {
  const char* icon = "view-refresh-symbolic";
  std::string tooltip =
      KeyTooltips::tooltipFor(_("Refresh"), app_.keyboard().bindings(), KeyCommand::reload);
  if (entry_.fieldHasFocus()) {
    icon = "go-next-symbolic";
    tooltip = _("Go");
  } else if (app_.pageStates().isLoading(tileId_)) {
    icon = "process-stop-symbolic";
    tooltip = _("Stop");
  }
  // Every tile refreshes on every rebuild; setting an icon replaces the button's image.
  if (contextualIcon_ != icon) {
    contextualIcon_ = icon;
    contextual_.set_icon_name(icon);
  }
  if (contextualTooltip_ != tooltip) {
    contextualTooltip_ = tooltip;
    setTooltip(contextual_, tooltip);
  }
  const double opacity = entry_.fieldHasFocus() ? 1.0 : 0.6;
  for (Gtk::Widget* button : std::initializer_list<Gtk::Widget*>{&back_, &contextual_, &close_})
    button->set_opacity(opacity);
}

// Follows the update check: the app asks for a rebuild when its answer changes.
void TileView::refreshUpdateLink() {
  updateLink_.set_visible(app_.updateCheck().updateAvailable() &&
                          !trimWhitespace(app_.appInfo().links.download).empty());
}

void TileView::refreshContent(const TileInfo& tile) {
  // The embedded view follows the tile's profile: a new profile means a new native view.
  const std::string identity = "webview-" + tileId_ + "-" + std::to_string(tile.profileId);
  const bool blank = isBlankTileUrl(tile.url);
  if (auto failure = app_.pageStates().navigationFailure(tileId_)) {
    // Built first: building the page sets its parts as they start.
    showPage("error");
    // The host's own messages are marked for translation; the engine's come translated.
    errorMessage_.set_text(failure->message.empty() ? _("Navigation failed.")
                                                    : shortened(_(failure->message.c_str())));
    const std::string url = failure->url.empty() ? tile.url : failure->url;
    errorUrl_.set_text(shortened(url));
    errorUrl_.set_visible(!trimWhitespace(url).empty());
    acceptCertificate_.set_visible(failure->certificateRefused);
    return;
  }
  // A blank tile shows its page without a native view; one is made when there is a page.
  if (!blank && identity != webIdentity_) {
    if (webContent_) content_.remove(*webContent_);
    webContent_ = views_.create(webview_channel::kEmbeddedViewType,
                                {tileId_, tile.url, ProfileId(tile.profileId)});
    webIdentity_ = identity;
    if (webContent_) content_.add(*webContent_, "web");
  }
  const bool showWeb = !blank && webContent_ && webIdentity_ == identity;
  if (showWeb)
    content_.set_visible_child("web");
  else
    showPage("blank");
}

void TileView::submit(const std::string& text) {
  if (const TilePtr current = tile()) app_.navigation().submitUrl(*current, text);
}

}  // namespace quill
