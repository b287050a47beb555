#include "ui/modals/help_content.h"

#include <glib/gi18n.h>
#include <gtkmm/button.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/picture.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <glib/gi18n.h>
#include "base/utils/text.h"
#include "base/utils/text_with.h"

#include <optional>
#include <span>

#include "core/hotkeys/tile_arrangement_keys.h"
#include "core/hotkeys/tile_cycling_keys.h"
#include "core/hotkeys/workspace_keys.h"
#include "ui/app/logo_texture.h"
#include "ui/controls/icon_image.h"

namespace quill {
namespace {

struct HotkeyRow {
  const char* label;
  // The key the user chose for it, shown first; nothing for keys that cannot be changed.
  std::optional<KeyCommand> command;
  // Keys that keep their meaning, shown after the chosen key.
  const char* fixedKeys = "";
};

std::string keysOf(const HotkeyRow& hotkey, const KeyBindings& keys) {
  std::string chosen = hotkey.command ? keys.displayText(*hotkey.command) : std::string();
  const std::string fixed = *hotkey.fixedKeys ? _(hotkey.fixedKeys) : "";
  if (chosen.empty()) return fixed.empty() && hotkey.command ? _("No key") : fixed;
  // Translators: a key the user chose, then keys that do the same.
  return fixed.empty() ? chosen : textWith(_("%s or %s"), chosen, fixed);
}

Gtk::Widget* hotkeyRow(const std::string& label, const std::string& keys) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
  row->add_css_class("quill-hotkey-row");
  auto* name = Gtk::make_managed<Gtk::Label>(label);
  name->set_hexpand(true);
  name->set_xalign(0);
  // Both wrap: a translation may be longer than the narrowest tile or window is wide.
  name->set_wrap(true);
  auto* shortcut = Gtk::make_managed<Gtk::Label>(keys);
  shortcut->set_xalign(1);
  shortcut->set_wrap(true);
  shortcut->set_max_width_chars(32);
  shortcut->set_justify(Gtk::Justification::RIGHT);
  for (Gtk::Label* text : {name, shortcut}) {
    text->add_css_class("caption");
    text->set_opacity(0.8);
    row->append(*text);
  }
  row->set_margin_start(8);
  row->set_margin_end(8);
  return row;
}

// The icon and the text need a box of their own as the button's child. The button is managed, so
// the caller has to put it into a container, which then owns it.
Gtk::Button* linkButton(const std::string& text, const char* icon, std::function<void()> action) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  content->append(*iconImage(icon));
  content->append(*Gtk::make_managed<Gtk::Label>(text));
  button->set_child(*content);
  button->set_has_frame(false);
  button->signal_clicked().connect(std::move(action));
  return button;
}

}  // namespace

HelpContent::HelpContent(const AppInfoConfig& info, bool updateAvailable, HelpHeight height,
                         OpenLink onOpenLink, OpenLink onOpenExternalLink)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 10) {
  auto* main = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
  main->set_size_request(440, -1);

  auto* logo = Gtk::make_managed<Gtk::Image>(loadLogoTexture());
  logo->set_pixel_size(150);
  logo->set_halign(Gtk::Align::CENTER);
  // A link left empty in the application information shows nothing that would do nothing.
  const std::string home(trimWhitespace(info.links.home));
  if (!home.empty()) {
    logo->set_cursor("pointer");
    auto click = Gtk::GestureClick::create();
    click->signal_released().connect(
        [onOpenExternalLink, home](int, double, double) { onOpenExternalLink(home); });
    logo->add_controller(click);
  }
  main->append(*logo);

  auto* title = Gtk::make_managed<Gtk::Label>(_("Quill Browser"));
  title->add_css_class("title-1");
  main->append(*title);
  tagline_ = Gtk::make_managed<Gtk::Label>(
      _("Multi-tile browsing, fast layout shifts, and profile-aware sessions."));
  main->append(*tagline_);
  main_ = main;
  auto* workspaces = Gtk::make_managed<Gtk::Label>();
  workspaces_ = workspaces;
  workspaces->set_wrap(true);
  workspaces->set_max_width_chars(60);
  workspaces->set_justify(Gtk::Justification::CENTER);
  main->append(*workspaces);

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  auto* section = Gtk::make_managed<Gtk::Label>(_("HOTKEYS"));
  section->add_css_class("quill-section");
  auto* rule = Gtk::make_managed<Gtk::Separator>();
  rule->set_hexpand(true);
  rule->set_valign(Gtk::Align::CENTER);
  header->append(*section);
  header->append(*rule);
  main->append(*header);
  auto* changeable = Gtk::make_managed<Gtk::Label>(_(
      "A command's key can be changed in Settings, Keyboard; the keys shown are those in force."));
  changeable->set_wrap(true);
  changeable->set_max_width_chars(60);
  changeable->add_css_class("dim-label");
  main->append(*changeable);
  keyRows_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
  main->append(*keyRows_);
  showKeys(KeyBindings());
  auto* identities = Gtk::make_managed<Gtk::Label>(
      _("A private profile keeps nothing: no history, cookies, site data or tiles for the next "
        "start; its tiles show a Private mark. Make one with New private profile in a tile's "
        "profile menu (the person button), or start with --private. In Settings, each profile "
        "can be made private and can go through its own proxy; a profile button's tooltip names "
        "its route. Passwords you choose to save are kept per profile in the desktop's keyring "
        "and filled on their own site only; Settings, Saved logins, lists and deletes them."));
  identities->set_wrap(true);
  identities->set_max_width_chars(60);
  identities->set_xalign(0);
  identities->add_css_class("dim-label");
  main->append(*identities);

  auto* links = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
  links->set_halign(Gtk::Align::CENTER);
  const std::string docs(trimWhitespace(info.links.docs.home));
  const std::string contact(trimWhitespace(info.links.contact));
  if (!docs.empty())
    links->append(*linkButton(_("Documentation"), "accessories-dictionary-symbolic",
                              [onOpenLink, docs] { onOpenLink(docs); }));
  if (!contact.empty())
    links->append(*linkButton(_("Contact Us"), "mail-send-symbolic",
                              [onOpenLink, contact] { onOpenLink(contact); }));
  if (links->get_first_child()) main->append(*links);

  auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
  const std::string download(trimWhitespace(info.links.download));
  if (!download.empty()) {
    updateButton_ = linkButton(_("New version available"), "software-update-available-symbolic",
                               [onOpenExternalLink, download] { onOpenExternalLink(download); });
    updateButton_->add_css_class("quill-update");
    footer->append(*updateButton_);
  }
  setUpdateAvailable(updateAvailable);
  const std::string version(trimWhitespace(info.version));
  const std::string versionText = (version.empty() ? "" : version + " ") + "· Quill Browser";
  if (home.empty()) {
    auto* versionLabel = Gtk::make_managed<Gtk::Label>(versionText);
    versionLabel->add_css_class("caption");
    versionLabel->set_margin(6);
    footer->append(*versionLabel);
  } else {
    auto* versionButton = Gtk::make_managed<Gtk::Button>(versionText);
    versionButton->set_has_frame(false);
    versionButton->add_css_class("caption");
    versionButton->signal_clicked().connect([onOpenLink, home] { onOpenLink(home); });
    footer->append(*versionButton);
  }

  if (height == HelpHeight::fill) {
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller->set_vexpand(true);
    main->set_valign(Gtk::Align::CENTER);
    main->set_halign(Gtk::Align::CENTER);
    scroller->set_child(*main);
    append(*scroller);
  } else {
    append(*main);
  }
  append(*footer);
}

HelpContent::~HelpContent() {
  if (keyboard_) keyboard_->removeListener(keysListener_);
}

void HelpContent::followKeys(KeyboardHub& keyboard) {
  if (keyboard_) keyboard_->removeListener(keysListener_);
  keyboard_ = &keyboard;
  keysListener_ = keyboard.addListener([this] { showKeys(keyboard_->bindings()); });
  showKeys(keyboard.bindings());
}

void HelpContent::showKeys(const KeyBindings& keys) {
  const std::string switcher = keys.displayText(KeyCommand::findOpenPage);
  workspaces_->set_text(
      switcher.empty()
          ? std::string(_("Keep more pages than fit on screen in workspaces (the tabs at the top). "
                          "A workspace not shown for 15 minutes lets its pages sleep; they come "
                          "back where they were when shown."))
          : textWith(_("Keep more pages than fit on screen in workspaces (the tabs at the top), "
                       "and find any open page with %s. A workspace not shown for 15 minutes lets "
                       "its pages sleep; they come back where they were when shown."),
                     switcher));
  while (Gtk::Widget* child = keyRows_->get_first_child()) keyRows_->remove(*child);
  using enum KeyCommand;
  const HotkeyRow tileRows[] = {
      {N_("New tile"), newTile},
      {N_("Reopen closed tile"), reopenClosedTile},
      {N_("Reload tile"), reload, "F5"},
      {N_("Reload, ignoring cached files"), reloadBypassingCache},
      {N_("Go back"), goBack, "Alt+←"},
      {N_("Go forward"), goForward, "Alt+→"},
      {N_("Back or forward in the tile under the pointer"), std::nullopt, N_("Mouse side buttons")},
      {N_("Open link in a new tile"), std::nullopt, N_("Middle click or Ctrl+click")},
      {N_("Open link in a new tile and show it"), std::nullopt, N_("Shift+click")},
      {N_("Close tile"), closeTile},
      {N_("Focus tile"), std::nullopt, "Ctrl+1..9"},
      {N_("Move tile 1 → 2"), std::nullopt, N_("Ctrl+1 then Ctrl+2")},
      {N_("Change layout (its name shows for a moment)"), cycleLayout}};
  // The keys that arrange the tiles follow the other tile commands.
  const HotkeyRow pageRows[] = {
      {N_("Address field"), addressField, "Alt+D"},
      {N_("Through the tile's bar and page, round again at the end"), std::nullopt,
       N_("Tab / Shift+Tab")},
      {N_("Back to the page (in the address field)"), std::nullopt, N_("Esc")},
      {N_("Find in page"), findInPage},
      {N_("Next / previous match"), std::nullopt, N_("F3 / Shift+F3")},
      {N_("Close the find bar, leave a page's full screen"), std::nullopt, N_("Esc")},
      {N_("Zoom in / out"), std::nullopt, N_("Ctrl+plus / Ctrl+minus or Ctrl+scroll")},
      {N_("Reset zoom"), std::nullopt, "Ctrl+0"},
      {N_("Print"), print},
      {N_("Save page"), savePage},
      {N_("Open a file"), openFile},
      {N_("Page source"), pageSource},
      {N_("Inspector"), inspector, "Ctrl+Shift+I"},
      {N_("Mute or unmute the tile (the speaker in its bar, shown while it plays)"), muteTile},
      {N_("Reader view of the page's article (Esc returns to the page)"), readerView},
      {N_("Bookmark the page, or edit its bookmark"), bookmarkPage},
      {N_("Edit or remove a bookmark"), std::nullopt, N_("The star beside the address")},
      {N_("History of the tile's profile: type to find, Enter opens, Ctrl+Enter in a new tile, "
          "Delete / Shift+Delete / Ctrl+Delete forget the visit, its day or its site"),
       historyView},
      {N_("Import or export bookmarks, share them across profiles"), std::nullopt,
       N_("Settings: Bookmarks")},
      {N_("Allow ads on a site, or reload without blocking"), std::nullopt,
       N_("The shield beside the address")},
      {N_("Toggle bars"), toggleBars},
      {N_("Full screen"), fullScreen},
      {N_("Settings"), settings},
      {N_("Help"), help},
      {N_("Quit"), quit}};
  const HotkeyRow workspaceRows[] = {{N_("Find any open page"), findOpenPage},
                                     {N_("New workspace"), newWorkspace}};
  const auto appendRows = [&](std::span<const HotkeyRow> rows) {
    for (const HotkeyRow& row : rows) keyRows_->append(*hotkeyRow(_(row.label), keysOf(row, keys)));
  };
  appendRows(tileRows);
  for (const auto& row : TileArrangementKeys::helpRows())
    keyRows_->append(*hotkeyRow(_(row.label), _(row.keys)));
  for (const auto& row : TileCyclingKeys::helpRows())
    keyRows_->append(*hotkeyRow(_(row.label), _(row.keys)));
  // Workspaces: each its own set of tiles, shown by the tabs in the top bar.
  appendRows(workspaceRows);
  for (const auto& row : WorkspaceKeys::helpRows())
    keyRows_->append(*hotkeyRow(_(row.label), _(row.keys)));
  const HotkeyRow workspaceMouseRows[] = {
      {N_("Move a tile to a workspace"), std::nullopt,
       N_("Drag its grip onto the tab, or right-click the grip")},
      {N_("Rename, colour, profile or close a workspace"), std::nullopt,
       N_("Double- or right-click its tab")},
      {N_("Keep a tile awake off screen"), std::nullopt,
       N_("Right-click its grip: Keep awake off screen")},
      {N_("Bookmark all tiles of a workspace, or open kept ones"), std::nullopt,
       N_("Right-click its tab")},
      {N_("A page there waits for your answer"), std::nullopt,
       N_("\u201c?\u201d on a workspace's tab")}};
  appendRows(workspaceMouseRows);
  appendRows(pageRows);
}

void HelpContent::setIntroduction(Gtk::Widget& introduction) {
  if (introduction_) main_->remove(*introduction_);
  introduction_ = &introduction;
  main_->insert_child_after(introduction, *tagline_);
}

void HelpContent::setUpdateAvailable(bool updateAvailable) {
  // There is no button without a download link, and the call then does nothing.
  if (updateButton_) updateButton_->set_visible(updateAvailable);
}

}  // namespace quill
