#pragma once

#include "core/config/theme_config.h"

namespace quill {

// WCAG 2 relative luminance (0 black .. 1 white) of an opaque colour.
double relativeLuminance(Argb color);
// WCAG 2 contrast ratio of two opaque colours, 1 to 21, in either order.
double contrastRatio(Argb a, Argb b);
// `from` moved `amount` (0..1) of the way to `to`, channel by channel; opaque.
Argb mixColors(Argb from, Argb to, double amount);
// Whichever of the two inks reads better on `fill`.
Argb readableInk(Argb fill, Argb inkA, Argb inkB);

// The colours the app's sheet gives GTK's own widgets in one mode.
struct WidgetPalette {
  Argb surface;  // dialogs, popovers
  Argb text;     // labels on surface, control and field
  Argb control;  // buttons and unselected segments
  Argb controlHover;
  Argb controlBorder;  // also the fields' border
  Argb field;          // entries
  // Selected segment, checked box, switch on, text selection, highlighted suggestion.
  Argb checked;
  Argb onChecked;  // text on `checked`
};

// Derived, not configured: a user's colours still give a checked state that stands out
// (3:1 against every neighbour) with readable text on it (4.5:1).
WidgetPalette widgetPalette(const ModeColors& colors);

}  // namespace quill
