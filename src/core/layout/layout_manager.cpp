/*
 * Keeps the name of the current layout and turns a tile count and an area into rectangles. A
 * custom layout is computed here from its percentages, while built-in ones go to ResizableLayout
 * together with the shares stored under the layout's name. The name, the built-in value resolved
 * from it and the configuration must agree, so each change of name or configuration resolves the
 * value again before listeners are notified. Boundary moves write new shares, which the next
 * arrange call picks up.
 */
#include "core/layout/layout_manager.h"

#include <algorithm>

#include "core/layout/grid_calculator.h"
#include "core/layout/resizable_layout.h"

namespace quill {
namespace {

constexpr double kHalfGap = kTileGap / 2;

std::vector<Rect> shifted(std::vector<Rect> rects, double dx, double dy) {
  for (Rect& rect : rects) {
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
  }
  return rects;
}

}  // namespace

// The match is exact and case-sensitive. An empty result means only that the name is not built in;
// callers look among the custom layouts themselves.
std::optional<BuiltInLayout> resolveBuiltInLayout(std::string_view name) {
  if (name == "grid") return BuiltInLayout::grid;
  if (name == "split-horizontal") return BuiltInLayout::splitHorizontal;
  if (name == "split-vertical") return BuiltInLayout::splitVertical;
  return std::nullopt;
}

// Gives a different spelling from the names resolveBuiltInLayout accepts, so the result cannot be
// passed back to it.
std::string toString(BuiltInLayout layout) {
  switch (layout) {
    case BuiltInLayout::grid:
      return "BuiltInLayout.grid";
    case BuiltInLayout::splitHorizontal:
      return "BuiltInLayout.splitHorizontal";
    case BuiltInLayout::splitVertical:
      return "BuiltInLayout.splitVertical";
  }
  // Reached only by a value outside the enumerators.
  return {};
}

// The initialisers build on each other in the order the members are declared: the configuration is
// moved in first, then the name is read from the stored copy, then the name is resolved.
// Reordering the members would read them before they are set.
LayoutManager::LayoutManager(LayoutConfig config)
    : layoutConfig_(std::move(config)),
      currentLayoutName_(layoutConfig_.defaultLayout),
      builtInLayout_(resolveBuiltInLayout(currentLayoutName_)) {}

std::vector<std::string> LayoutManager::availableLayouts() const {
  std::vector<std::string> names{"grid", "split-horizontal", "split-vertical"};
  for (const auto& [name, layout] : layoutConfig_.custom) names.push_back(name);
  return names;
}

// An unknown name is ignored and leaves the current layout in place, without a notification.
void LayoutManager::setLayout(const std::string& name) {
  if (name == currentLayoutName_) return;
  auto builtIn = resolveBuiltInLayout(name);
  if (!builtIn && !layoutConfig_.findCustom(name)) return;
  currentLayoutName_ = name;
  builtInLayout_ = builtIn;
  notifyListeners();
}

void LayoutManager::cycleLayout() {
  const auto names = availableLayouts();
  if (names.empty()) return;
  auto it = std::find(names.begin(), names.end(), currentLayoutName_);
  // A current name that is not in the list starts again at the first layout. Otherwise the modulo
  // wraps round: with no custom layouts, split-vertical at index 2 gives (2 + 1) % 3 = 0, which is
  // grid.
  const std::size_t next = it == names.end() ? 0 : (it - names.begin() + 1) % names.size();
  setLayout(names[next]);
}

// Stored shares survive a new configuration, and listeners are notified even when the layout name
// stays, because the tile limit or a custom layout's percentages may differ.
void LayoutManager::updateConfig(LayoutConfig config) {
  layoutConfig_ = std::move(config);
  const bool stillExists = resolveBuiltInLayout(currentLayoutName_).has_value() ||
                           layoutConfig_.findCustom(currentLayoutName_) != nullptr;
  if (!stillExists) currentLayoutName_ = layoutConfig_.defaultLayout;
  // Resolved again in either case, since the name may just have fallen back to the default. A
  // default that is not built in leaves this empty.
  builtInLayout_ = resolveBuiltInLayout(currentLayoutName_);
  notifyListeners();
}

// A custom layout offers as many places as its rows have tiles in total, but not more than the
// configured limit: rows of 2 and 1 tiles give 3 places, or 2 when the limit is 2.
std::int64_t LayoutManager::maxTiles() const {
  const CustomLayoutConfig* custom = layoutConfig_.findCustom(currentLayoutName_);
  if (!custom) return layoutConfig_.tiles;
  std::int64_t places = 0;
  for (const auto& row : custom->rows) places += static_cast<std::int64_t>(row.size());
  // min(max(...)) instead of a clamp: the configured limit may be below 1.
  return std::min(std::max<std::int64_t>(places, 1), layoutConfig_.tiles);
}

std::vector<Rect> LayoutManager::calculateRects(std::int64_t count, double width,
                                                double height) const {
  return arrange(count, width, height).rects;
}

TileArrangement LayoutManager::arrange(std::int64_t count, double width, double height,
                                       TileSizeLimit limit) const {
  // A negative count becomes 0, and tiles beyond the limit get no rectangle, so callers must not
  // expect one for each tile they asked for.
  const std::int64_t shown = std::min(std::max<std::int64_t>(count, 0), maxTiles());
  if (shown <= 0) return {};
  // Custom layouts are looked up first, so one that bears a built-in name takes its place. Its
  // arrangement has no boundaries, which leaves nothing to drag.
  if (const CustomLayoutConfig* custom = layoutConfig_.findCustom(currentLayoutName_))
    return {calculateCustomRects(*custom, shown, width, height), {}};
  // A current name that is neither custom nor built in, such as an unknown default from the
  // configuration, is shown as a grid.
  const BuiltInLayout layout = builtInLayout_.value_or(BuiltInLayout::grid);
  if (!isResizable()) {
    switch (layout) {
      case BuiltInLayout::splitHorizontal:
        return {calculateSplitHorizontalRects(shown, width, height), {}};
      case BuiltInLayout::splitVertical:
        return {calculateSplitVerticalRects(shown, width, height), {}};
      case BuiltInLayout::grid:
        break;
    }
    return {GridCalculator::calculateGridRects(shown, width, height), {}};
  }
  return ResizableLayout::arrange(layout, shown, width, height, currentShares(), limit);
}

// Has to follow the same precedence as arrange: a custom layout under a built-in name is drawn
// from its percentages, so shares would have no effect on it.
bool LayoutManager::isResizable() const {
  return builtInLayout_.has_value() && layoutConfig_.findCustom(currentLayoutName_) == nullptr;
}

LayoutShares LayoutManager::currentShares() const {
  // setAllShares accepts any layout name, so shares may be stored under a name that cannot be
  // resized; they are not handed out.
  if (!isResizable()) return {};
  auto it = shares_.find(currentLayoutName_);
  return it == shares_.end() ? LayoutShares{} : it->second;
}

void LayoutManager::moveBoundary(const LayoutShares& from, const Boundary& boundary, double delta,
                                 std::int64_t count, double width, double height,
                                 TileSizeLimit limit) {
  if (!isResizable()) return;
  // The same limit as in arrange, so that the boundary's index refers to the grid that is on
  // screen.
  const std::int64_t shown = std::min(std::max<std::int64_t>(count, 0), maxTiles());
  LayoutShares moved = ResizableLayout::moveBoundary(*builtInLayout_, shown, width, height, from,
                                                     boundary, delta, limit);
  // Compared with the stored shares and not with the starting ones: dragging a line back to where
  // it began must still undo the sizes stored on the way.
  if (moved.isCloseTo(currentShares())) return;
  shares_[currentLayoutName_] = std::move(moved);
  notifyListeners();
}

void LayoutManager::evenSizes() {
  // With nothing stored the sizes are already even, and listeners are not bothered.
  if (!isResizable() || shares_.erase(currentLayoutName_) == 0) return;
  notifyListeners();
}

void LayoutManager::setAllShares(LayoutSharesByName shares) {
  // An empty entry means the same as no entry, so it is dropped before the comparison and cannot
  // cause a notification by itself.
  std::erase_if(shares, [](const auto& entry) { return entry.second.empty(); });
  if (shares == shares_) return;
  shares_ = std::move(shares);
  notifyListeners();
}

std::vector<Rect> LayoutManager::calculateSplitHorizontalRects(std::int64_t count, double width,
                                                               double height) {
  if (count == 1) return {{0, 0, width, height}};
  std::vector<Rect> rects{{0, 0, 0.75 * width - kHalfGap, height}};
  auto others =
      shifted(GridCalculator::calculateGridRects(count - 1, 0.25 * width - kHalfGap, height),
              0.75 * width + kHalfGap, 0);
  rects.insert(rects.end(), others.begin(), others.end());
  return rects;
}

std::vector<Rect> LayoutManager::calculateSplitVerticalRects(std::int64_t count, double width,
                                                             double height) {
  if (count == 1) return {{0, 0, width, height}};
  std::vector<Rect> rects{{0, 0, width, 0.6 * height - kHalfGap}};
  auto others =
      shifted(GridCalculator::calculateGridRects(count - 1, width, 0.4 * height - kHalfGap), 0,
              0.6 * height + kHalfGap);
  rects.insert(rects.end(), others.begin(), others.end());
  return rects;
}

// Percentages refer to the length left after the normal gaps. With two rows of 40% in a height of
// 1012, 1000 is usable and the spacing is 12 + 20 * 1000 / 100 = 212, so the rows lie at 0 to 400
// and 612 to 1012 and the last one ends at the bottom edge.
std::vector<Rect> LayoutManager::calculateCustomRects(const CustomLayoutConfig& layout,
                                                      std::int64_t count, double width,
                                                      double height) {
  std::int64_t filledRows = 0;
  double heightPercentSum = 0;
  for (const auto& row : layout.rows) {
    if (row.empty()) continue;
    ++filledRows;
    // The first tile sets the height of its whole row; the heights of the others are not read.
    heightPercentSum += row.front().height;
  }
  const std::int64_t verticalGaps = filledRows >= 2 ? filledRows - 1 : 0;
  const double usableHeight = height - static_cast<double>(verticalGaps) * kTileGap;
  // Space the percentages leave free is spread into the gaps.
  const double verticalSpacing = verticalGaps > 0
                                     ? kTileGap + (100 - heightPercentSum) * usableHeight / 100 /
                                                      static_cast<double>(verticalGaps)
                                     : kTileGap;

  std::vector<Rect> rects;
  double y = 0;
  for (const auto& row : layout.rows) {
    if (row.empty() || static_cast<std::int64_t>(rects.size()) >= count) break;
    const auto tilesInRow = static_cast<std::int64_t>(row.size());
    const std::int64_t horizontalGaps = tilesInRow >= 2 ? tilesInRow - 1 : 0;
    const double usableWidth = width - static_cast<double>(horizontalGaps) * kTileGap;
    double widthPercentSum = 0;
    // Summed over the whole row even when fewer tiles are shown, so a tile keeps its place and
    // width and does not stretch over unused places.
    for (const auto& tile : row) widthPercentSum += tile.width;
    const double horizontalSpacing = horizontalGaps > 0
                                         ? kTileGap + (100 - widthPercentSum) * usableWidth / 100 /
                                                          static_cast<double>(horizontalGaps)
                                         : kTileGap;
    const double bottom = y + row.front().height * usableHeight / 100;
    double x = 0;
    for (std::size_t i = 0; i < row.size() && static_cast<std::int64_t>(rects.size()) < count;
         ++i) {
      const double right = x + row[i].width * usableWidth / 100;
      rects.push_back({x, y, right, bottom});
      x = i + 1 < row.size() ? right + horizontalSpacing : right;
    }
    y = verticalGaps > 0 ? bottom + verticalSpacing : bottom;
  }
  return rects;
}

}  // namespace quill
