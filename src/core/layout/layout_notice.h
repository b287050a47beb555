#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/async/event_loop.h"
#include "core/layout/layout_manager.h"
#include "core/tiles/tile_manager.h"

namespace quill {

// The line shown over the tiles for a moment after the user changes the layout, naming the
// layout now in force: the tiles jump to their new places and nothing else says which of the
// layouts in the cycle this is.
class LayoutNotice {
 public:
  static constexpr Milliseconds kShownFor{1500};

  LayoutNotice(EventLoop& loop, const LayoutManager& layout, const TileManager& tiles,
               std::function<void()> changed);

  // "Grid · 4 tiles", "Main and stack · 3 tiles", a custom layout's own name.
  static std::string describe(const std::string& layoutName, std::int64_t tileCount);

  // The user changed the layout: the notice shows it, again from the start if it was up.
  void layoutChanged();
  // Empty while nothing shows.
  const std::string& shownText() const { return shownText_; }

 private:
  void set(std::string text);

  EventLoop& loop_;
  const LayoutManager& layout_;
  const TileManager& tiles_;
  std::function<void()> changed_;
  std::string shownText_;
  std::unique_ptr<Timer> hideTimer_;
};

}  // namespace quill
