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

#include "base/utils/text.h"
#include "core/hotkeys/tile_arrangement_keys.h"
#include "core/hotkeys/tile_cycling_keys.h"
#include "core/hotkeys/workspace_keys.h"
#include "ui/app/logo_texture.h"
#include "ui/controls/icon_image.h"

namespace quill {
namespace {

// Translators: the Control key as keyboard shortcuts are written, with their "+".
constexpr const char* kModifier = N_("Ctrl+");

struct HotkeyRow {
  const char* label;
  const char* keys;
  // The address field's keys work without the modifier.
  bool withModifier = true;
};

Gtk::Widget* hotkeyRow(const HotkeyRow& hotkey) {
  const std::string label = hotkey.label;
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
  row->add_css_class("quill-hotkey-row");
  auto* name = Gtk::make_managed<Gtk::Label>(label);
  name->set_hexpand(true);
  name->set_xalign(0);
  auto* shortcut = Gtk::make_managed<Gtk::Label>(
      hotkey.withModifier ? _(kModifier) + std::string(hotkey.keys) : std::string(hotkey.keys));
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

  auto* title = Gtk::make_managed<Gtk::Label>(_("Quill Browser"));
  title->add_css_class("title-1");
  main->append(*title);
  tagline_ = Gtk::make_managed<Gtk::Label>(
      _("Multi-tile browsing, fast layout shifts, and profile-aware sessions."));
  main->append(*tagline_);
  main_ = main;
  auto* workspaces = Gtk::make_managed<Gtk::Label>(
      _("Keep more pages than fit on screen in workspaces (the tabs at the top), and find any "
        "open page with Ctrl+K. A workspace not shown for 15 minutes lets its pages sleep; they "
        "come back where they were when shown."));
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
  const HotkeyRow tileRows[] = {
      {_("New tile"), "T"},
      {_("Reopen closed tile"), _("Shift+T")},
      {_("Reload tile"), _("R or F5")},
      {_("Reload, ignoring cached files"), _("Shift+R")},
      {_("Go back"), _("[ or Alt+←")},
      {_("Go forward"), _("] or Alt+→")},
      {_("Back or forward in the tile under the pointer"), _("Mouse side buttons"), false},
      {_("Open link in a new tile"), _("Middle click or Ctrl+click"), false},
      {_("Open link in a new tile and show it"), _("Shift+click"), false},
      {_("Close tile"), "W"},
      {_("Focus tile"), "1..9"},
      {_("Move tile 1 → 2"), _("1 then 2")},
      {_("Change layout (its name shows for a moment)"), "L"}};
  // The keys that arrange the tiles follow the other tile commands.
  const HotkeyRow pageRows[] = {
      {_("Address field"), _("F6 or Alt+D"), false},
      {_("Through the tile's bar and page, round again at the end"), _("Tab / Shift+Tab"), false},
      {_("Back to the page (in the address field)"), _("Esc"), false},
      {_("Find in page"), "F"},
      {_("Next / previous match"), _("F3 / Shift+F3"), false},
      {_("Close the find bar, leave a page's full screen"), _("Esc"), false},
      {_("Zoom in / out"), _("Ctrl+plus / Ctrl+minus or Ctrl+scroll"), false},
      {_("Reset zoom"), "0"},
      {_("Print"), "P"},
      {_("Save page"), "S"},
      {_("Open a file"), "O"},
      {_("Page source"), "U"},
      {_("Inspector"), _("F12 or Ctrl+Shift+I"), false},
      {_("Mute or unmute the tile (the speaker in its bar, shown while it plays)"), "M"},
      {_("Reader view of the page's article (Esc returns to the page)"), "Alt+R"},
      {_("Bookmark the page, or edit its bookmark"), "D"},
      {_("Edit or remove a bookmark"), _("The star beside the address"), false},
      {_("History of the tile's profile: type to find, Enter opens, Ctrl+Enter in a new tile, "
         "Delete / Shift+Delete / Ctrl+Delete forget the visit, its day or its site"),
       "Shift+H"},
      {_("Import or export bookmarks, share them across profiles"), _("Settings: Bookmarks"),
       false},
      {_("Allow ads on a site, or reload without blocking"), _("The shield beside the address"),
       false},
      {_("Toggle bars"), "E"},
      {_("Full screen"), "F11", false},
      {_("Settings"), ","},
      {_("Help"), "H"},
      {_("Quit"), "Q"}};
  for (const HotkeyRow& row : tileRows) main->append(*hotkeyRow(row));
  for (const auto& row : TileArrangementKeys::helpRows())
    main->append(*hotkeyRow({_(row.label), _(row.keys), false}));
  for (const auto& row : TileCyclingKeys::helpRows())
    main->append(*hotkeyRow({_(row.label), _(row.keys), false}));
  // Workspaces: each its own set of tiles, shown by the tabs in the top bar.
  for (const auto& row : WorkspaceKeys::helpRows())
    main->append(*hotkeyRow({_(row.label), _(row.keys), false}));
  const HotkeyRow workspaceMouseRows[] = {
      {_("Move a tile to a workspace"), _("Drag its grip onto the tab, or right-click the grip"),
       false},
      {_("Rename, colour, profile or close a workspace"), _("Double- or right-click its tab"),
       false},
      {_("Keep a tile awake off screen"), _("Right-click its grip: Keep awake off screen"), false},
      {_("Bookmark all tiles of a workspace, or open kept ones"), _("Right-click its tab"), false},
      {_("A page there waits for your answer"), _("\u201c?\u201d on a workspace's tab"), false}};
  for (const HotkeyRow& row : workspaceMouseRows) main->append(*hotkeyRow(row));
  for (const HotkeyRow& row : pageRows) main->append(*hotkeyRow(row));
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

void HelpContent::setIntroduction(Gtk::Widget& introduction) {
  if (introduction_) main_->remove(*introduction_);
  introduction_ = &introduction;
  main_->insert_child_after(introduction, *tagline_);
}

void HelpContent::setUpdateAvailable(bool updateAvailable) {
  if (updateButton_) updateButton_->set_visible(updateAvailable);
}

}  // namespace quill
