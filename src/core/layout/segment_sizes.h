#pragma once

#include <cstddef>
#include <vector>

namespace quill {

// Lengths of segments that share a line (the columns or rows of a grid, gaps already taken
// off), and the moving of the boundary between two of them.
class SegmentSizes {
 public:
  // `count` sizes that add up to `length`: by the shares when there is one per segment, else
  // even. A segment the shares would make smaller than `minimum` gets the minimum and the
  // others give way in proportion; when even sizes are already below it, even sizes.
  static std::vector<double> divide(const std::vector<double>& shares, std::size_t count,
                                    double length, double minimum);
  // The shares after the boundary behind segment `index` moved by `delta` (positive: towards
  // the later segments). Only the two segments beside it change, and neither goes below
  // `minimum`: the move stops there. Sizes that leave no room to move keep their shares.
  static std::vector<double> moveBoundary(std::vector<double> sizes, std::size_t index,
                                          double delta, double minimum);
  // Sizes as fractions of their sum.
  static std::vector<double> sharesOf(const std::vector<double>& sizes);
};

}  // namespace quill
