/*
 * Shows one tab per workspace in a scrolling row and keeps a single menu for all of them. sync()
 * is the way in for changes: it rebuilds the tabs when their number changes, fills each from the
 * tile manager and, when another workspace has become active, scrolls to its tab after the next
 * layout. openMenu() records the tab it was opened for in menuIndex_, and the menu's actions on a
 * workspace read that index when they run. Edits copy the workspace's look, change one field and
 * hand it back to the tile manager.
 */
#include "ui/app/workspace_strip.h"

#include <glib/gi18n.h>
#include <glibmm/markup.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/droptarget.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/separator.h>
#include <gtkmm/togglebutton.h>

#include "base/async/run_without_waiting.h"
#include "base/utils/text.h"
#include "base/utils/text_with.h"
#include "core/config/profile_display.h"
#include "core/config/session_store.h"
#include "ui/controls/icon_button.h"
#include "ui/controls/tooltip.h"

namespace quill {
namespace {

// Colours that read on the light and the dark theme alike.
constexpr const char* kColors[] = {"#e53935", "#fb8c00", "#fdd835", "#43a047",
                                   "#00897b", "#1e88e5", "#8e24aa", "#6d4c41"};

// The colour is placed in the markup unescaped, so only a string that passes isWorkspaceColor()
// gets there; any other gives a plain ring.
std::string dotMarkup(const std::string& color) {
  if (!isWorkspaceColor(color)) return "○";
  return "<span foreground=\"" + color + "\">●</span>";
}

}  // namespace

WorkspaceStrip::WorkspaceStrip(BrowserAppState& app)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 2), app_(app) {
  add_css_class("quill-workspaces");
  set_valign(Gtk::Align::END);
  // Scrolls sideways only. Together with the natural width passed on below, the strip is as wide
  // as its tabs while there is room and scrolls once there is not.
  tabScroller_.set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::NEVER);
  tabScroller_.set_propagate_natural_width(true);
  tabScroller_.set_child(tabs_);
  append(tabScroller_);
  makeIconButton(add_, "tab-new-symbolic", _("New workspace (Ctrl+N)"));
  add_.add_css_class("quill-workspace-add");
  add_.set_valign(Gtk::Align::CENTER);
  add_.signal_clicked().connect([this] { app_.workspaces().newWorkspace(); });
  append(add_);
  // The menu must exist before sync(), which may close it.
  buildMenu();
  menu_.set_parent(*this);
  sync();
}

// The popover was attached with set_parent() and so must be unparented by hand. The scroll
// callback captures this and may not outlive it.
WorkspaceStrip::~WorkspaceStrip() {
  if (scrollTick_) remove_tick_callback(scrollTick_);
  menu_.unparent();
}

// Gives nullptr for an index past the last tab; scrollToShownTab() and openMenu() rely on that
// instead of checking the range.
Gtk::Button* WorkspaceStrip::tab(std::size_t index) {
  return index < tabList_.size() ? tabList_[index].button : nullptr;
}

// Makes the widgets of a tab and connects them, leaving the contents to fillTab(). The handlers
// keep the position, not the workspace: a tab stays at its index until sync() discards the whole
// row.
WorkspaceStrip::Tab WorkspaceStrip::makeTab(std::size_t index) {
  Tab tab;
  tab.button = Gtk::make_managed<Gtk::Button>();
  tab.button->add_css_class("quill-workspace-tab");
  tab.button->set_has_frame(false);
  tab.button->set_cursor("pointer");
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
  tab.dot = Gtk::make_managed<Gtk::Label>();
  tab.name = Gtk::make_managed<Gtk::Label>();
  tab.name->set_ellipsize(Pango::EllipsizeMode::END);
  tab.name->set_max_width_chars(16);
  tab.count = Gtk::make_managed<Gtk::Label>();
  tab.count->add_css_class("quill-workspace-count");
  tab.badge = Gtk::make_managed<Gtk::Label>("•");
  tab.badge->add_css_class("quill-workspace-badge");
  tab.sound = Gtk::make_managed<Gtk::Image>();
  tab.sound->set_from_icon_name("audio-volume-high-symbolic");
  tab.sound->add_css_class("quill-workspace-sound");
  for (Gtk::Widget* part :
       std::initializer_list<Gtk::Widget*>{tab.dot, tab.name, tab.count, tab.sound, tab.badge})
    box->append(*part);
  tab.button->set_child(*box);
  tab.button->signal_clicked().connect([this, index] { app_.workspaces().showWorkspace(index); });
  auto clicks = Gtk::GestureClick::create();
  // Button 0 means any button, so one gesture sees both the right click and the double click.
  clicks->set_button(0);
  clicks->signal_pressed().connect(
      [this, index, gesture = clicks.get()](int presses, double, double) {
        const bool secondary = gesture->get_current_button() == GDK_BUTTON_SECONDARY;
        // The right button acts on its first press, the others only on the second. The first click
        // of a double click is left to the button, which shows the workspace.
        if (!secondary && presses != 2) return;
        gesture->set_state(Gtk::EventSequenceState::CLAIMED);
        // A double click opens the menu ready for renaming, a right click just opens it.
        openMenu(index, !secondary);
      });
  tab.button->add_controller(clicks);
  auto drop =
      Gtk::DropTarget::create(Glib::Value<Glib::ustring>::value_type(), Gdk::DragAction::MOVE);
  drop->signal_drop().connect(
      [this, index](const Glib::ValueBase& value, double, double) {
        Glib::Value<Glib::ustring> dragged;
        dragged.init(value.gobj());
        // The result tells GTK whether the drop was taken.
        return app_.workspaces().moveTile(dragged.get(), index);
      },
      false);
  tab.button->add_controller(drop);
  return tab;
}

// Updates a tab in place, so a refresh keeps its widgets and handlers. The index must be below the
// number of workspaces, as it is not checked here.
void WorkspaceStrip::fillTab(Tab& tab, std::size_t index) {
  const TileManager& tiles = app_.tileManager();
  const Workspace& workspace = tiles.workspaces()[index];
  const bool shown = index == tiles.activeWorkspaceIndex();
  if (shown)
    tab.button->add_css_class("active");
  else
    tab.button->remove_css_class("active");
  tab.dot->set_markup(dotMarkup(workspace.look.color));
  const std::string label = workspaceLabel(workspace, index);
  if (std::string(tab.name->get_text()) != label) {
    tab.name->set_text(label);
    // A few letters stay readable however narrow the bar; the strip scrolls instead.
    tab.name->set_width_chars(static_cast<int>(std::min<std::size_t>(codePointCount(label), 8)));
  }
  tab.count->set_text(std::to_string(workspace.tiles.size()));
  tab.badge->set_visible(workspace.notified);
  // A tile of a workspace not shown may play: this says where the sound comes from.
  const bool plays = app_.tileActivity().workspacePlays(index);
  tab.sound->set_visible(plays);
  // Indexes count from 0, the shown numbers from 1. For index 1, the name Mail, three tiles and a
  // notification, the first line reads: Workspace 2 “Mail” · 3 tiles · a page notified
  // (Ctrl+Alt+2).
  std::string tooltip = textWith(_("Workspace %d"), static_cast<int>(index + 1));
  if (!workspace.look.name.empty()) tooltip += " \u201c" + workspace.look.name + "\u201d";
  const int tileCount = static_cast<int>(workspace.tiles.size());
  tooltip += " \u00b7 " +
             textWith(g_dngettext(GETTEXT_PACKAGE, "%d tile", "%d tiles", tileCount), tileCount);
  if (workspace.notified) tooltip += std::string(" \u00b7 ") + _("a page notified");
  if (plays) tooltip += std::string(" \u00b7 ") + _("a page plays sound");
  // Only the first nine workspaces have a digit to name.
  if (index < 9) tooltip += " (Ctrl+Alt+" + std::to_string(index + 1) + ")";
  tooltip += std::string("\n") + _("Double-click to rename, right-click for more");
  setTooltip(*tab.button, tooltip);
}

void WorkspaceStrip::sync() {
  const std::size_t count = app_.tileManager().workspaces().size();
  if (tabList_.size() != count) {
    menu_.popdown();
    // Taking a managed button out of the box lets it be destroyed, so the pointers in tabList_ are
    // dropped straight after.
    for (Tab& tab : tabList_) tabs_.remove(*tab.button);
    tabList_.clear();
    for (std::size_t i = 0; i < count; ++i) {
      tabList_.push_back(makeTab(i));
      tabs_.append(*tabList_.back().button);
    }
  }
  for (std::size_t i = 0; i < count; ++i) fillTab(tabList_[i], i);
  add_.set_sensitive(app_.workspaces().canAddWorkspace());
  const std::size_t shown = app_.tileManager().activeWorkspaceIndex();
  // Scrolls only when the active workspace has changed, so other refreshes leave a position the
  // user scrolled to alone. A callback already pending needs no second one, since it looks up the
  // active tab when it runs.
  if (shown != scrolledTo_ && scrollTick_ == 0) {
    scrolledTo_ = shown;
    // After the next layout: the tab's place is known only then.
    scrollTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
      scrollTick_ = 0;
      scrollToShownTab();
      return false;
    });
  }
}

void WorkspaceStrip::scrollToShownTab() {
  Gtk::Button* shown = tab(app_.tileManager().activeWorkspaceIndex());
  if (!shown) return;
  graphene_rect_t bounds;
  // Measured against tabs_, the scrolled content, so the bounds can be compared directly with the
  // adjustment's value.
  if (!gtk_widget_compute_bounds(GTK_WIDGET(shown->gobj()), GTK_WIDGET(tabs_.gobj()), &bounds))
    return;
  auto adjustment = tabScroller_.get_hadjustment();
  const double left = bounds.origin.x;
  const double right = left + bounds.size.width;
  const double page = adjustment->get_page_size();
  // Moves just far enough to bring the tab into view. With a page of 300 and a value of 0, a tab
  // from 280 to 380 gives 380 - 300 = 80; with a value of 100, a tab starting at 40 gives 40. A
  // tab in full view moves nothing.
  if (left < adjustment->get_value())
    adjustment->set_value(left);
  else if (right > adjustment->get_value() + page)
    adjustment->set_value(right - page);
}

// Built once for all tabs. Handlers must read menuIndex_ when they run, as its value now says
// nothing about the tab the menu will be opened for.
void WorkspaceStrip::buildMenu() {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
  box->set_margin(6);
  auto* nameTitle = Gtk::make_managed<Gtk::Label>(_("Name"));
  nameTitle->set_halign(Gtk::Align::START);
  nameTitle->add_css_class("quill-muted");
  box->append(*nameTitle);
  nameEntry_.set_placeholder_text(_("Its number"));
  nameEntry_.set_max_length(60);
  nameEntry_.signal_activate().connect([this] {
    applyName();
    menu_.popdown();
  });
  box->append(nameEntry_);
  auto* colorTitle = Gtk::make_managed<Gtk::Label>(_("Colour"));
  colorTitle->set_halign(Gtk::Align::START);
  colorTitle->add_css_class("quill-muted");
  box->append(*colorTitle);
  auto* colors = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 2);
  auto addColor = [this, colors](const std::string& color, const std::string& tooltip) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    auto* dot = Gtk::make_managed<Gtk::Label>();
    dot->set_markup(dotMarkup(color));
    button->set_child(*dot);
    button->set_has_frame(false);
    setTooltip(*button, tooltip);
    // The handler copies the colour, since the parameter is a reference that ends with this call.
    button->signal_clicked().connect([this, color] { setColor(color); });
    colors->append(*button);
  };
  addColor("", _("No colour"));
  for (const char* color : kColors) addColor(color, color);
  box->append(*colors);
  auto* profileTitle = Gtk::make_managed<Gtk::Label>(_("New tiles open in profile"));
  profileTitle->set_halign(Gtk::Align::START);
  profileTitle->add_css_class("quill-muted");
  box->append(*profileTitle);
  box->append(profiles_);
  box->append(*Gtk::make_managed<Gtk::Separator>());
  kept_ = Gtk::make_managed<KeptWorkspacesSection>(
      app_.bookmarkStore(), app_.workspaceBookmarks(), [this] { return menuIndex_; },
      [this] { menu_.popdown(); });
  box->append(*kept_);
  box->append(*Gtk::make_managed<Gtk::Separator>());
  auto* close = Gtk::make_managed<Gtk::Button>(_("Close workspace and its tiles"));
  close->set_has_frame(false);
  close->signal_clicked().connect([this] {
    // The menu goes first, while menuIndex_ still stands for this workspace; its closed handler
    // writes the typed name there.
    menu_.popdown();
    runWithoutWaiting(app_.workspaces().closeWorkspace(menuIndex_), "Closing a workspace");
  });
  box->append(*close);
  menu_.set_child(*box);
  // What was typed counts also when the menu is left another way than with Enter.
  menu_.signal_closed().connect([this] { applyName(); });
}

// Run at each opening, so that profiles added, renamed or removed in the configuration since the
// last one show up.
void WorkspaceStrip::fillProfiles() {
  while (Gtk::Widget* child = profiles_.get_first_child()) profiles_.remove(*child);
  const auto& workspaces = app_.tileManager().workspaces();
  if (menuIndex_ >= workspaces.size()) return;
  profileChoices_.clear();
  auto addChoice = [this](const std::string& label, std::optional<std::int64_t> id) {
    auto* button = Gtk::make_managed<Gtk::ToggleButton>(label);
    // Connected to clicked rather than toggled: set_active() in markProfile() does not emit
    // clicked, so marking a choice never sets the profile again.
    button->signal_clicked().connect([this, id] { setProfile(id); });
    profiles_.append(*button);
    profileChoices_.emplace_back(button, id);
  };
  // No id stands for the default, and a workspace without a profile of its own matches this entry
  // in markProfile().
  addChoice(_("Default"), std::nullopt);
  for (const ProfileConfig& profile : app_.config().profiles)
    addChoice(profileLabel(app_.config().profiles, profile.id), profile.id);
  markProfile(workspaces[menuIndex_].look.profileId);
}

// The buttons form no group, so each is set on or off here. An id that no button carries leaves
// them all off.
void WorkspaceStrip::markProfile(std::optional<std::int64_t> profileId) {
  for (auto& [button, id] : profileChoices_) button->set_active(id == profileId);
}

void WorkspaceStrip::openMenu(std::size_t index, bool renaming) {
  Gtk::Button* target = tab(index);
  if (!target) return;
  // Set before the parts below are filled, as fillProfiles() and the kept section look up the
  // workspace through it.
  menuIndex_ = index;
  // Takes the stored name and not the tab's label, so an unnamed workspace leaves the field empty
  // and its placeholder shows.
  nameEntry_.set_text(app_.tileManager().workspaces()[index].look.name);
  fillProfiles();
  kept_->refill();
  kept_->status().set_visible(false);
  graphene_rect_t bounds;
  // Measured against the strip, because the popover's parent is the strip and not the tab it
  // points to.
  if (gtk_widget_compute_bounds(GTK_WIDGET(target->gobj()), GTK_WIDGET(gobj()), &bounds)) {
    menu_.set_pointing_to(
        Gdk::Rectangle(static_cast<int>(bounds.origin.x), static_cast<int>(bounds.origin.y),
                       static_cast<int>(bounds.size.width), static_cast<int>(bounds.size.height)));
  }
  menu_.popup();
  if (renaming) {
    nameEntry_.grab_focus();
    // Selects the whole name (-1 means to the end), so typing replaces it.
    nameEntry_.select_region(0, -1);
  }
}

// Runs on Enter and again when the menu closes; the second call writes the same name. A name of
// spaces only is stored as empty. The index is checked because the workspace may have gone in the
// meantime.
void WorkspaceStrip::applyName() {
  const auto& workspaces = app_.tileManager().workspaces();
  if (menuIndex_ >= workspaces.size()) return;
  WorkspaceLook look = workspaces[menuIndex_].look;
  look.name = std::string(trimWhitespace(std::string(nameEntry_.get_text())));
  app_.tileManager().setWorkspaceLook(menuIndex_, std::move(look));
}

void WorkspaceStrip::setColor(const std::string& color) {
  const auto& workspaces = app_.tileManager().workspaces();
  if (menuIndex_ >= workspaces.size()) return;
  // Works on a copy of the whole look, so the name and the profile are handed back unchanged.
  WorkspaceLook look = workspaces[menuIndex_].look;
  look.color = color;
  app_.tileManager().setWorkspaceLook(menuIndex_, std::move(look));
}

void WorkspaceStrip::setProfile(std::optional<std::int64_t> profileId) {
  const auto& workspaces = app_.tileManager().workspaces();
  if (menuIndex_ >= workspaces.size()) return;
  WorkspaceLook look = workspaces[menuIndex_].look;
  look.profileId = profileId;
  app_.tileManager().setWorkspaceLook(menuIndex_, std::move(look));
  // The click has already flipped the toggle button itself. Marking again releases the previous
  // choice and switches the button back on if it was the chosen one.
  markProfile(profileId);
}

}  // namespace quill
