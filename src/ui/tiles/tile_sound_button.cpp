#include "ui/tiles/tile_sound_button.h"

#include <glib/gi18n.h>

#include "ui/controls/icon_button.h"

namespace quill {

TileSoundButton::TileSoundButton(std::function<void()> toggle) {
  add_css_class("quill-tile-sound");
  set_visible(false);
  signal_clicked().connect(std::move(toggle));
}

void TileSoundButton::show(const TileActivity::State& state) {
  set_visible(state.playing || state.muted);
  const char* icon = state.muted ? "audio-volume-muted-symbolic" : "audio-volume-high-symbolic";
  // Every tile refreshes on every rebuild; setting an icon replaces the button's image.
  if (icon_ == icon) return;
  icon_ = icon;
  makeIconButton(*this, icon,
                 state.muted ? _("Unmute this tile (Ctrl+M)") : _("Mute this tile (Ctrl+M)"));
}

}  // namespace quill
