/*
 * Turns shares into segment lengths and back. The sizes from divide add shares up against a
 * minimum length, and moveBoundary shifts length between two neighbours and returns the result as
 * shares through sharesOf. Nothing is kept between calls, so the caller holds on to the shares.
 */
#include "core/layout/segment_sizes.h"

#include <algorithm>
#include <numeric>

namespace quill {

std::vector<double> SegmentSizes::divide(const std::vector<double>& shares, std::size_t count,
                                         double length, double minimum) {
  if (count == 0) return {};
  const double even = length / static_cast<double>(count);
  if (shares.size() != count || even < minimum) return std::vector<double>(count, even);
  std::vector<double> sizes(count);
  // With shares 0.75, 0.2 and 0.05 over a length of 400 and a minimum of 70, the first pass gives
  // 300, 80 and 20 and raises the third; the second pass leaves about 69.5 for the second segment
  // and raises it too; the third pass ends at 260, 70 and 70.
  std::vector<bool> atMinimum(count, false);
  // Each pass raises at least one more segment to the minimum, or ends.
  for (std::size_t pass = 0; pass <= count; ++pass) {
    double freeShares = 0;
    std::size_t raised = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (atMinimum[i]) {
        ++raised;
      } else {
        freeShares += shares[i];
      }
    }
    const double freeLength = length - static_cast<double>(raised) * minimum;
    bool changed = false;
    for (std::size_t i = 0; i < count; ++i) {
      if (atMinimum[i]) {
        sizes[i] = minimum;
        continue;
      }
      sizes[i] = freeShares > 0 ? shares[i] / freeShares * freeLength : minimum;
      if (sizes[i] < minimum) {
        atMinimum[i] = true;
        changed = true;
      }
    }
    if (!changed) break;
  }
  return sizes;
}

std::vector<double> SegmentSizes::moveBoundary(std::vector<double> sizes, std::size_t index,
                                               double delta, double minimum) {
  if (index + 1 >= sizes.size()) return sharesOf(sizes);
  const double pair = sizes[index] + sizes[index + 1];
  // std::clamp needs a low bound that is not above the high one, which this check ensures.
  if (pair < 2 * minimum) return sharesOf(sizes);
  // Sizes 200 and 100 moved by 80 with a minimum of 60 stop at 240 and 60.
  sizes[index] = std::clamp(sizes[index] + delta, minimum, pair - minimum);
  sizes[index + 1] = pair - sizes[index];
  return sharesOf(sizes);
}

std::vector<double> SegmentSizes::sharesOf(const std::vector<double>& sizes) {
  const double sum = std::accumulate(sizes.begin(), sizes.end(), 0.0);
  std::vector<double> shares;
  shares.reserve(sizes.size());
  for (double size : sizes) shares.push_back(sum > 0 ? size / sum : 0);
  return shares;
}

}  // namespace quill
