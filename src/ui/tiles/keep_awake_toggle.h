#pragma once

#include <glib/gi18n.h>
#include <gtkmm/checkbutton.h>

#include <string>

#include "core/app/tile_sleeper.h"

namespace quill {

// "Keep awake" in a tile's menu: the tile keeps its page in memory off screen, as a chat or a
// mail page must to notify.
class KeepAwakeToggle : public Gtk::CheckButton {
 public:
  static constexpr const char* kLabel = N_("Keep awake off screen");

  KeepAwakeToggle(TileSleeper& sleeper, std::string tileId);
};

}  // namespace quill
