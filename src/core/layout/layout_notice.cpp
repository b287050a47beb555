/*
 * Builds the short text naming the current layout, shows it and clears it after a delay.
 * layoutChanged() starts the timer and sets the text; both it and the timer go through set(),
 * which calls the changed callback only when the text differs.
 */
#include "core/layout/layout_notice.h"
#include "base/utils/text_with.h"

#include <glib/gi18n.h>
#include <algorithm>
#include <optional>

namespace quill {
namespace {

std::string nameOf(const std::string& layoutName) {
  const std::optional<BuiltInLayout> builtIn = resolveBuiltInLayout(layoutName);
  // A name that is no built-in layout is a custom one and is shown untranslated.
  if (!builtIn) return layoutName;
  switch (*builtIn) {
    case BuiltInLayout::grid:
      return _("Grid");
    case BuiltInLayout::splitHorizontal:
      return _("Main and stack");
    case BuiltInLayout::splitVertical:
      return _("Main and row");
  }
  return layoutName;
}

}  // namespace

LayoutNotice::LayoutNotice(EventLoop& loop, const LayoutManager& layout, const TileManager& tiles,
                           std::function<void()> changed)
    : loop_(loop), layout_(layout), tiles_(tiles), changed_(std::move(changed)) {}

std::string LayoutNotice::describe(const std::string& layoutName, std::int64_t tileCount) {
  const std::string name = nameOf(layoutName);
  if (tileCount <= 0) return name;
  const int count = static_cast<int>(tileCount);
  return name + " · " + textWith(g_dngettext(GETTEXT_PACKAGE, "%d tile", "%d tiles", count), count);
}

// With 6 tiles and a limit of 4 the notice counts 4; a negative limit becomes 0, which leaves the
// name alone.
void LayoutNotice::layoutChanged() {
  // Tiles past the layout's limit are not on screen, so they are not counted.
  const auto shown = std::min(static_cast<std::int64_t>(tiles_.count()),
                              std::max<std::int64_t>(0, layout_.maxTiles()));
  hideTimer_ = loop_.startTimer(kShownFor, [this] { set({}); });
  set(describe(layout_.currentLayoutName(), shown));
}

void LayoutNotice::set(std::string text) {
  // A repeat of the same text only renews the time it stays up.
  if (text == shownText_) return;
  shownText_ = std::move(text);
  if (changed_) changed_();
}

}  // namespace quill
