/*
 * Builds a column of controls that open a first tile: an address row, the profile choices and a
 * settings row. The choices write the chosen profile into start_, and Enter in the field or a
 * click on the button then sends the typed text through open() to the same object. Nothing is
 * opened while the rows are built.
 */
#include "ui/app/welcome_start_view.h"

#include <glib/gi18n.h>
#include <gtkmm/label.h>

#include "base/async/run_without_waiting.h"
#include "base/utils/text_with.h"
#include "ui/controls/icon_image.h"
#include "ui/controls/key_tooltips.h"
#include "ui/controls/tooltip.h"
#include "ui/theme/app_theme.h"

namespace quill {
namespace {

// Line breaks must already be in the text, since the label adds none.
Gtk::Label* caption(const std::string& text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->add_css_class("caption");
  label->set_opacity(0.8);
  // Broken into lines by hand: a wrapping label asked for its width at a height answers with
  // its whole text on one line, and the welcome column would stretch across a wide window.
  label->set_xalign(0);
  return label;
}

Gtk::Label* heading(const std::string& text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->add_css_class("quill-section");
  label->set_xalign(0);
  return label;
}

}  // namespace

// The rows read app_ and start_ while they are built, so both are set up in the initialiser list
// before the first append().
WelcomeStartView::WelcomeStartView(BrowserAppState& app, std::function<void()> openSettings)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 8),
      app_(app),
      start_(app.config(), app.browserController()),
      openSettings_(std::move(openSettings)) {
  add_css_class("quill-welcome-start");
  append(*heading(_("START")));
  append(*buildAddressRow());
  append(*buildProfiles());
  append(*buildSettingsRow());
  // A new user types at once, as into any browser's first window.
  signal_map().connect([this] { address_.grab_focus(); });
}

Gtk::Widget* WelcomeStartView::buildAddressRow() {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  address_.set_placeholder_text(_("Search or enter an address"));
  address_.set_hexpand(true);
  address_.signal_activate().connect([this] { open(); });
  row->append(address_);
  // The button gets a box as its child because it shows an icon and a text side by side.
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  content->append(*iconImage("list-add-symbolic"));
  content->append(*Gtk::make_managed<Gtk::Label>(_("New tile")));
  newTile_.set_child(*content);
  setTooltip(newTile_, KeyTooltips::tooltipFor(_("New tile"), app_.keyboard().bindings(),
                                               KeyCommand::newTile));
  newTile_.signal_clicked().connect([this] { open(); });
  row->append(newTile_);
  return row;
}

// Makes one toggle button per configured profile. Each joins the group of the first, so choosing
// one releases the others, and the first has no group to join yet.
Gtk::Widget* WelcomeStartView::buildProfiles() {
  auto* section = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
  auto* choices = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  choices->append(*caption(_("Open in the profile")));
  const auto& profiles = app_.config().profiles;
  for (const ProfileConfig& profile : profiles) {
    auto* choice = Gtk::make_managed<Gtk::ToggleButton>();
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    auto* swatch = Gtk::make_managed<Gtk::Box>();
    swatch->set_size_request(12, 12);
    swatch->set_valign(Gtk::Align::CENTER);
    swatch->add_css_class("quill-profile-swatch");
    swatch->add_css_class(profileStyleClass(profiles, profile.id));
    content->append(*swatch);
    content->append(*Gtk::make_managed<Gtk::Label>(profile.label));
    choice->set_child(*content);
    // A click leaves the focus where it was, so someone typing an address can pick a profile and
    // go on typing.
    choice->set_focus_on_click(false);
    if (!profileChoices_.empty()) choice->set_group(*profileChoices_.front());
    // Set before this button's own handler is connected, so showing the current choice does not
    // choose it again.
    choice->set_active(profile.id == start_.chosenProfile());
    const std::int64_t id = profile.id;
    // Switching from one profile to another toggles two buttons, the one released and the one
    // pressed. Only the one that is now active passes its id on. The handler holds a copy of the
    // id, not a reference into the configuration.
    choice->signal_toggled().connect([this, choice, id] {
      if (choice->get_active()) start_.chooseProfile(id);
    });
    profileChoices_.push_back(choice);
    choices->append(*choice);
  }
  section->append(*choices);
  section->append(*caption(
      _("Each profile keeps its own cookies, logins and history, so the same site\n"
        "can be open under different logins side by side. A tile's bar switches its profile.")));
  return section;
}

Gtk::Widget* WelcomeStartView::buildSettingsRow() {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  content->append(*iconImage("emblem-system-symbolic"));
  content->append(*Gtk::make_managed<Gtk::Label>(_("Settings")));
  settings_.set_child(*content);
  setTooltip(settings_, KeyTooltips::tooltipFor(_("Settings"), app_.keyboard().bindings(),
                                                KeyCommand::settings));
  settings_.signal_clicked().connect([this] {
    // An empty callback is allowed; the button then does nothing.
    if (openSettings_) openSettings_();
  });
  row->append(settings_);
  // The hint names the key currently bound to the settings. When there is no text for it, the
  // sentence mentions the gear button alone.
  const std::string settingsKey = app_.keyboard().bindings().displayText(KeyCommand::settings);
  auto* where = caption(
      std::string(_("Profiles, layouts, the search engine and the theme are in the "
                    "settings:")) +
      "\n" +
      (settingsKey.empty() ? std::string(_("the gear button in the top bar."))
                           : textWith(_("%s or the gear button in the top bar."), settingsKey)));
  where->set_valign(Gtk::Align::CENTER);
  row->append(*where);
  return row;
}

// Shared by Enter and the button. The text goes on as typed, and the profile is not passed because
// chooseProfile() has already left it in start_.
void WelcomeStartView::open() {
  runWithoutWaiting(start_.open(address_.get_text()), "Opening a tile from the welcome screen");
}

}  // namespace quill
