#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/app_config.h"
#include "core/layout/rect.h"
#include "core/utils/observable.h"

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
};

}  // namespace quill
