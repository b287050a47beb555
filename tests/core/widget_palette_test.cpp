/*
 * Checks colours by measured contrast rather than by exact value. One test pins contrastRatio to
 * known results; the other feeds several mode colours through widgetPalette and measures each pair
 * of colours that appear side by side. The second relies on the first, since its minimums mean
 * nothing if the ratio is wrong.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/config/widget_palette.h"

namespace quill {
namespace {

TEST(WidgetPalette, ContrastRatioFollowsTheWcagFormula) {
  struct Case {
    Argb a, b;
    double expected;
  } cases[] = {
      {0xFF000000, 0xFFFFFFFF, 21.0},
      {0xFFFFFFFF, 0xFF000000, 21.0},  // either order
      {0xFF2BB7A7, 0xFF2BB7A7, 1.0},
      {0xFF767676, 0xFFFFFFFF, 4.54},  // the lightest grey that passes 4.5:1 on white
      {0xFF777777, 0xFFFFFFFF, 4.48},  // one step lighter fails
  };
  // The tolerance of 0.01 is tight enough to keep 4.54 and 4.48 apart, which lie on either side of
  // the 4.5 limit.
  for (const Case& c : cases) EXPECT_NEAR(contrastRatio(c.a, c.b), c.expected, 0.01) << c.a;
}

// Works on a copy, so the defaults it is given stay as they are for the other rows.
ModeColors withPrimary(ModeColors colors, Argb primary) {
  colors.primary = primary;
  return colors;
}

// Every state a user must tell apart, in the default palettes and in configured ones whose
// primary colour would vanish as is.
TEST(WidgetPalette, SelectedStatesAndTextStandOutInEveryMode) {
  const ModeColors light = ModeColors::lightDefaults();
  const ModeColors dark = ModeColors::darkDefaults();
  const struct {
    const char* name;
    ModeColors colors;
  } modes[] = {
      {"light", light},
      {"dark", dark},
      {"light, pale primary", withPrimary(light, 0xFFE0F7F4)},
      {"dark, primary as the surface", withPrimary(dark, dark.surface)},
  };
  for (const auto& mode : modes) {
    const WidgetPalette p = widgetPalette(mode.colors);
    const struct {
      const char* pair;
      Argb a, b;
      // Text needs 4.5, while a shape that only has to be told from its neighbour needs 3.0. A
      // primary equal to the surface has a ratio of 1.0, so the palette cannot use it unchanged
      // for the selected colour.
      double minimum;
    } pairs[] = {
        {"selected segment / unselected segment", p.checked, p.control, 3.0},
        {"selected segment / hovered segment", p.checked, p.controlHover, 3.0},
        {"selected segment / dialog", p.checked, p.surface, 3.0},
        {"selected segment's label", p.onChecked, p.checked, 4.5},
        {"unselected segment's label", p.text, p.control, 4.5},
        {"hovered segment's label", p.text, p.controlHover, 4.5},
        {"entry text / entry", p.text, p.field, 4.5},
        {"selection / entry", p.checked, p.field, 3.0},
        {"selected text / selection", p.onChecked, p.checked, 4.5},
        {"dialog text / dialog", p.text, p.surface, 4.5},
    };
    for (const auto& pair : pairs)
      EXPECT_GE(contrastRatio(pair.a, pair.b), pair.minimum) << mode.name << ": " << pair.pair;
  }
}

}  // namespace
}  // namespace quill
