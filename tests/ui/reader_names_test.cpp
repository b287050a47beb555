/*
 * Checks that actionNameOf cuts a tooltip down to its action's name: a bracket holding keys goes,
 * with the line after it, while a bracket holding other words stays.
 */
#include <gtest/gtest.h>

#include "ui/controls/reader_names.h"

namespace quill {
namespace {

TEST(ReaderNamesTest, AButtonIsNamedByTheActionItsTooltipNamesWithoutItsKeys) {
  const struct {
    const char* tooltip;
    const char* name;
  } cases[] = {
      {"New tile (Ctrl+T)", "New tile"},
      {"Back (Ctrl+[)", "Back"},
      {"Web inspector (F12)", "Web inspector"},
      {"Back to the page (Esc or Ctrl+Alt+R)", "Back to the page"},
      {"Workspace 1 · 2 tiles (Ctrl+Alt+1)\nDouble-click to rename", "Workspace 1 · 2 tiles"},
      // Brackets that say something else than keys stay.
      {"#3584e4 (current colour)", "#3584e4 (current colour)"},
      {"Profiles", "Profiles"},
      {"", ""},
  };
  // The expectation does not stop the loop, so a failing row prints its tooltip.
  for (const auto& c : cases) EXPECT_EQ(actionNameOf(c.tooltip), c.name) << c.tooltip;
}

}  // namespace
}  // namespace quill
