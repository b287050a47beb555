#include "core/config/widget_palette.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace quill {
namespace {

double linearChannel(unsigned value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

double relativeLuminance(Argb color) {
  return 0.2126 * linearChannel((color >> 16) & 0xFF) +
         0.7152 * linearChannel((color >> 8) & 0xFF) + 0.0722 * linearChannel(color & 0xFF);
}

double contrastRatio(Argb a, Argb b) {
  const double la = relativeLuminance(a);
  const double lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Argb mixColors(Argb from, Argb to, double amount) {
  amount = std::clamp(amount, 0.0, 1.0);
  Argb mixed = 0xFF000000;
  for (int shift : {16, 8, 0}) {
    const double a = (from >> shift) & 0xFF;
    const double b = (to >> shift) & 0xFF;
    mixed |= static_cast<Argb>(std::lround(a + (b - a) * amount)) << shift;
  }
  return mixed;
}

Argb readableInk(Argb fill, Argb inkA, Argb inkB) {
  return contrastRatio(fill, inkA) >= contrastRatio(fill, inkB) ? inkA : inkB;
}

WidgetPalette widgetPalette(const ModeColors& c) {
  WidgetPalette p{};
  p.surface = c.surface;
  p.text = c.text;
  // Tints of the surface towards the text: the same recipe reads in both modes.
  p.control = mixColors(c.surface, c.text, 0.08);
  p.controlHover = mixColors(c.surface, c.text, 0.14);
  p.controlBorder = mixColors(c.surface, c.text, 0.3);
  // Fields are the mode's extreme: white in light, the deepest navy in dark.
  p.field = readableInk(c.text, c.background, c.surface);
  // The primary colour, deepened towards the text until it stands out from every neighbour and
  // carries readable text.
  for (int step = 0; step <= 20; ++step) {
    p.checked = mixColors(c.primary, c.text, step / 20.0);
    p.onChecked = readableInk(p.checked, c.text, p.field);
    const bool standsOut = std::ranges::all_of(
        std::initializer_list<Argb>{p.control, p.controlHover, p.surface, p.field},
        [&](Argb neighbour) { return contrastRatio(p.checked, neighbour) >= 3.0; });
    if (standsOut && contrastRatio(p.checked, p.onChecked) >= 4.5) break;
  }
  return p;
}

}  // namespace quill
