#include "ui/modals/help_content.h"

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

#include <optional>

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
  const std::string fixed = hotkey.fixedKeys;
  if (chosen.empty()) return fixed.empty() && hotkey.command ? _("No key") : fixed;
  return fixed.empty() ? chosen : chosen + " or " + fixed;
}

Gtk::Widget* hotkeyRow(const std::string& label, const std::string& keys) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
  row->add_css_class("quill-hotkey-row");
  auto* name = Gtk::make_managed<Gtk::Label>(label);
  name->set_hexpand(true);
  name->set_xalign(0);
  auto* shortcut = Gtk::make_managed<Gtk::Label>(keys);
  shortcut->set_xalign(1);
  for (Gtk::Label* text : {name, shortcut}) {
    text->add_css_class("caption");
    text->set_opacity(0.8);
    row->append(*text);
  }
  row->set_margin_start(8);
  row->set_margin_end(8);
  return row;
}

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

  auto* title = Gtk::make_managed<Gtk::Label>("Quill Browser");
  title->add_css_class("title-1");
  main->append(*title);
  tagline_ = Gtk::make_managed<Gtk::Label>(
      "Multi-tile browsing, fast layout shifts, and profile-aware sessions.");
  main->append(*tagline_);
  main_ = main;
  auto* workspaces = Gtk::make_managed<Gtk::Label>();
  workspaces_ = workspaces;
  workspaces->set_wrap(true);
  workspaces->set_max_width_chars(60);
  workspaces->set_justify(Gtk::Justification::CENTER);
  main->append(*workspaces);

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  auto* section = Gtk::make_managed<Gtk::Label>("HOTKEYS");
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
      "A private profile keeps nothing: no history, cookies, site data or tiles for the next "
      "start; its tiles show a Private mark. Make one with New private profile in a tile's "
      "profile menu (the person button), or start with --private. In Settings, each profile "
      "can be made private and can go through its own proxy; a profile button's tooltip names "
      "its route. Passwords you choose to save are kept per profile in the desktop's keyring "
      "and filled on their own site only; Settings, Saved logins, lists and deletes them.");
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
    links->append(*linkButton("Documentation", "accessories-dictionary-symbolic",
                              [onOpenLink, docs] { onOpenLink(docs); }));
  if (!contact.empty())
    links->append(*linkButton("Contact Us", "mail-send-symbolic",
                              [onOpenLink, contact] { onOpenLink(contact); }));
  if (links->get_first_child()) main->append(*links);

  auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
  const std::string download(trimWhitespace(info.links.download));
  if (!download.empty()) {
    updateButton_ = linkButton("New version available", "software-update-available-symbolic",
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
      "Keep more pages than fit on screen in workspaces (the tabs at the top)" +
      (switcher.empty() ? std::string() : ", and find any open page with " + switcher) +
      ". A workspace not shown for 15 minutes lets its pages sleep; they come back where they "
      "were when shown.");
  while (Gtk::Widget* child = keyRows_->get_first_child()) keyRows_->remove(*child);
  using enum KeyCommand;
  const HotkeyRow tileRows[] = {
      {"New tile", newTile},
      {"Reopen closed tile", reopenClosedTile},
      {"Reload tile", reload, "F5"},
      {"Reload, ignoring cached files", reloadBypassingCache},
      {"Go back", goBack, "Alt+←"},
      {"Go forward", goForward, "Alt+→"},
      {"Back or forward in the tile under the pointer", std::nullopt, "Mouse side buttons"},
      {"Open link in a new tile", std::nullopt, "Middle click or Ctrl+click"},
      {"Open link in a new tile and show it", std::nullopt, "Shift+click"},
      {"Close tile", closeTile},
      {"Focus tile", std::nullopt, "Ctrl+1..9"},
      {"Move tile 1 → 2", std::nullopt, "Ctrl+1 then Ctrl+2"},
      {"Change layout (its name shows for a moment)", cycleLayout}};
  // The keys that arrange the tiles follow the other tile commands.
  const HotkeyRow pageRows[] = {
      {"Address field", addressField, "Alt+D"},
      {"Back to the page (in the address field)", std::nullopt, "Esc"},
      {"Find in page", findInPage},
      {"Next / previous match", std::nullopt, "F3 / Shift+F3"},
      {"Close the find bar, leave a page's full screen", std::nullopt, "Esc"},
      {"Zoom in / out", std::nullopt, "Ctrl+plus / Ctrl+minus or Ctrl+scroll"},
      {"Reset zoom", std::nullopt, "Ctrl+0"},
      {"Print", print},
      {"Save page", savePage},
      {"Open a file", openFile},
      {"Page source", pageSource},
      {"Inspector", inspector, "Ctrl+Shift+I"},
      {"Mute or unmute the tile (the speaker in its bar, shown while it plays)", muteTile},
      {"Reader view of the page's article (Esc returns to the page)", readerView},
      {"Bookmark the page, or edit its bookmark", bookmarkPage},
      {"Edit or remove a bookmark", std::nullopt, "The star beside the address"},
      {"Allow ads on a site, or reload without blocking", std::nullopt,
       "The shield beside the address"},
      {"Toggle bars", toggleBars},
      {"Full screen", fullScreen},
      {"Settings", settings},
      {"Help", help},
      {"Quit", quit}};
  const HotkeyRow workspaceRows[] = {{"Find any open page", findOpenPage},
                                     {"New workspace", newWorkspace},
                                     {"History", historyView}};
  for (const HotkeyRow& row : tileRows) keyRows_->append(*hotkeyRow(row.label, keysOf(row, keys)));
  for (const auto& row : TileArrangementKeys::helpRows())
    keyRows_->append(*hotkeyRow(row.label, row.keys));
  for (const auto& row : TileCyclingKeys::helpRows())
    keyRows_->append(*hotkeyRow(row.label, row.keys));
  // Workspaces: each its own set of tiles, shown by the tabs in the top bar.
  for (const HotkeyRow& row : workspaceRows)
    keyRows_->append(*hotkeyRow(row.label, keysOf(row, keys)));
  for (const auto& row : WorkspaceKeys::helpRows())
    keyRows_->append(*hotkeyRow(row.label, row.keys));
  const HotkeyRow workspaceMouseRows[] = {{"Move a tile to a workspace", std::nullopt,
                                           "Drag its grip onto the tab, or right-click the grip"},
                                          {"Rename, colour, profile or close a workspace",
                                           std::nullopt, "Double- or right-click its tab"},
                                          {"Keep a tile awake off screen", std::nullopt,
                                           "Right-click its grip: Keep awake off screen"}};
  for (const HotkeyRow& row : workspaceMouseRows)
    keyRows_->append(*hotkeyRow(row.label, keysOf(row, keys)));
  for (const HotkeyRow& row : pageRows) keyRows_->append(*hotkeyRow(row.label, keysOf(row, keys)));
}

void HelpContent::setIntroduction(Gtk::Widget& introduction) {
  if (introduction_) main_->remove(*introduction_);
  introduction_ = &introduction;
  main_->insert_child_after(introduction, *tagline_);
}

void HelpContent::setUpdateAvailable(bool updateAvailable) {
  if (updateButton_) updateButton_->set_visible(updateAvailable);
}

}  // namespace quill
