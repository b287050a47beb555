#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "core/config/app_info_config.h"
#include "core/hotkeys/keyboard_hub.h"

namespace quill {

// Whether the content scrolls within the height it is given (the welcome screen) or takes the
// height it needs (inside the help dialog's own scroller).
enum class HelpHeight { natural, fill };

// The product, its keyboard commands and links: the help dialog's content and the welcome
// screen shown when no tile is open.
class HelpContent : public Gtk::Box {
 public:
  using OpenLink = std::function<void(const std::string& url)>;

  HelpContent(const AppInfoConfig& info, bool updateAvailable, HelpHeight height,
              OpenLink onOpenLink, OpenLink onOpenExternalLink);
  ~HelpContent() override;

  // Lists the keys in force, and again whenever they change (until then today's keys).
  void followKeys(KeyboardHub& keyboard);

  // Shows or hides the new-version button (there is none without a download link).
  void setUpdateAvailable(bool updateAvailable);
  // Puts what the welcome screen offers first between the product's line and the keys.
  void setIntroduction(Gtk::Widget& introduction);
  Gtk::Widget* introduction() { return introduction_; }

 private:
  Gtk::Widget* updateButton_ = nullptr;
  Gtk::Box* main_ = nullptr;
  Gtk::Widget* tagline_ = nullptr;
  Gtk::Widget* introduction_ = nullptr;
  Gtk::Label* workspaces_ = nullptr;
  Gtk::Box* keyRows_ = nullptr;
  KeyboardHub* keyboard_ = nullptr;
  Observable::ListenerId keysListener_ = 0;

  void showKeys(const KeyBindings& keys);
};

}  // namespace quill
