/*
 * Builds the style sheet text for the downloads popover, its rows and their progress bars from one
 * mode's colours.
 */
#include "ui/downloads/downloads_style.h"

#include "ui/theme/app_theme.h"

namespace quill {

// The class names must match those that DownloadsButton and DownloadRow add to themselves; renamed
// on one side alone, the rules would no longer apply.
std::string downloadsCss(const ModeColors& c) {
  return "popover.quill-downloads > contents { background-color: " + cssColor(c.surface) +
         "; color: " + cssColor(c.text) + "; border: 1px solid " + cssColor(c.surfaceBase) +
         "; padding: 10px; }\n"
         "popover.quill-downloads > arrow { background-color: " +
         cssColor(c.surface) + "; border: 1px solid " + cssColor(c.surfaceBase) +
         "; }\n"
         ".quill-download-row { padding: 4px 2px; }\n"
         // The theme's trough all but disappears on the dark surface.
         ".quill-download-row progressbar > trough { background-color: " +
         cssColor(c.text, 0.15) +
         "; }\n"
         ".quill-download-row progressbar > trough > progress { background-color: " +
         cssColor(c.primary) + "; }\n";
}

}  // namespace quill
