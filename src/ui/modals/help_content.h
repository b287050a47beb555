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
};

}  // namespace quill
