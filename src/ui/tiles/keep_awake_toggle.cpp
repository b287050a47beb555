#include "ui/tiles/keep_awake_toggle.h"

namespace quill {

KeepAwakeToggle::KeepAwakeToggle(TileSleeper& sleeper, std::string tileId)
    : Gtk::CheckButton(kLabel) {
  set_active(sleeper.isKeptAwake(tileId));
  set_tooltip_text("Its page stays loaded while another workspace is shown");
  signal_toggled().connect(
      [this, &sleeper, tileId = std::move(tileId)] { sleeper.setKeptAwake(tileId, get_active()); });
}

}  // namespace quill
