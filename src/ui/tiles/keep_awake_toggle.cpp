/*
 * Shows and changes whether one tile is kept awake; the sleeper is held by reference and must
 * outlive the button.
 */
#include "ui/tiles/keep_awake_toggle.h"

#include <glib/gi18n.h>

namespace quill {

KeepAwakeToggle::KeepAwakeToggle(TileSleeper& sleeper, std::string tileId)
    : Gtk::CheckButton(_(kLabel)) {
  // Set before the handler is connected, so the initial state is not written back.
  set_active(sleeper.isKeptAwake(tileId));
  set_tooltip_text(_("Its page stays loaded while another workspace is shown"));
  signal_toggled().connect(
      [this, &sleeper, tileId = std::move(tileId)] { sleeper.setKeptAwake(tileId, get_active()); });
}

}  // namespace quill
