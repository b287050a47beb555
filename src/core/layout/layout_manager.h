#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/utils/observable.h"
#include "core/config/app_config.h"
#include "core/layout/layout_shares.h"
#include "core/layout/rect.h"
#include "core/layout/tile_arrangement.h"

namespace quill {

enum class BuiltInLayout { grid, splitHorizontal, splitVertical };

std::optional<BuiltInLayout> resolveBuiltInLayout(std::string_view name);
// "BuiltInLayout.grid" and so on.
std::string toString(BuiltInLayout layout);

// The current layout, the layouts to cycle through and the tile rectangles. Never throws,
// also for a tile limit below 1.
class LayoutManager : public Observable {
 public:
  explicit LayoutManager(LayoutConfig config);

  const LayoutConfig& layoutConfig() const { return layoutConfig_; }
  const std::string& currentLayoutName() const { return currentLayoutName_; }
  std::optional<BuiltInLayout> builtInLayout() const { return builtInLayout_; }
  std::vector<std::string> availableLayouts() const;

  void setLayout(const std::string& name);
  void cycleLayout();
  void updateConfig(LayoutConfig config);

  std::int64_t maxTiles() const;
  // One rectangle per shown tile; fewer when a custom layout defines fewer places.
  std::vector<Rect> calculateRects(std::int64_t count, double width, double height) const;
  // The same rectangles, with the boundaries between them that can be moved, for tiles no
  // smaller than the limit.
  TileArrangement arrange(std::int64_t count, double width, double height,
                          TileSizeLimit limit = {}) const;

  // Sizes the user gave the built-in layouts by moving their boundaries. Custom layouts keep
  // the sizes of the settings file: they cannot be resized.
  bool isResizable() const;
  // The current layout's shares; empty when its sizes are even or it cannot be resized.
  LayoutShares currentShares() const;
  // Moves a boundary of the current layout, starting from the given shares (those at the start
  // of a drag, or the current ones); notifies when the sizes changed.
  void moveBoundary(const LayoutShares& from, const Boundary& boundary, double delta,
                    std::int64_t count, double width, double height, TileSizeLimit limit);
  // Even sizes again for the current layout.
  void evenSizes();
  // Every layout's shares, by layout name, as the session keeps them.
  const LayoutSharesByName& allShares() const { return shares_; }
  void setAllShares(LayoutSharesByName shares);

 private:
  static std::vector<Rect> calculateSplitHorizontalRects(std::int64_t count, double width,
                                                         double height);
  static std::vector<Rect> calculateSplitVerticalRects(std::int64_t count, double width,
                                                       double height);
  static std::vector<Rect> calculateCustomRects(const CustomLayoutConfig& layout,
                                                std::int64_t count, double width, double height);

  LayoutConfig layoutConfig_;
  std::string currentLayoutName_;
  std::optional<BuiltInLayout> builtInLayout_;
  LayoutSharesByName shares_;
};

}  // namespace quill
