#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <string>

#include "core/config/app_info_config.h"

namespace quill {

// The product, its keyboard commands and links: the help dialog's content and the welcome
// screen shown when no tile is open.
class HelpContent : public Gtk::Box {
 public:
  using OpenLink = std::function<void(const std::string& url)>;

  HelpContent(const AppInfoConfig& info, bool updateAvailable, bool fillHeight, OpenLink onOpenLink,
              OpenLink onOpenExternalLink);

  // Shows or hides the new-version button (there is none without a download link).
  void setUpdateAvailable(bool updateAvailable);

 private:
  Gtk::Widget* updateButton_ = nullptr;
};

}  // namespace quill
