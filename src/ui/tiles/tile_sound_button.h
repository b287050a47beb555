#pragma once

#include <gtkmm/button.h>

#include <functional>
#include <string>

#include "core/page/tile_activity.h"

namespace quill {

// The speaker in a tile's bar: shown while the page plays sound or is muted, crossed out when
// muted; a click mutes or unmutes the tile.
class TileSoundButton : public Gtk::Button {
 public:
  explicit TileSoundButton(std::function<void()> toggle);

  void show(const TileActivity::State& state);

 private:
  std::string icon_;
};

}  // namespace quill
