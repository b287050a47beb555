/*
 * Moves a zoom level along a fixed ascending table and turns levels into percentages. Each
 * function passes its input through clamped(), so out-of-range or non-finite levels need no check
 * by the caller.
 */
#include "core/page/zoom_levels.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quill {
namespace {

constexpr std::array<double, 14> kSteps{0.3, 0.5,  0.67, 0.8, 0.9, 1.0, 1.1,
                                        1.2, 1.33, 1.5,  1.7, 2.0, 2.4, 3.0};
// Levels this close count as the same step: levels come back from files as decimals.
constexpr double kTolerance = 0.005;

}  // namespace

double ZoomLevels::larger(double level) {
  const double current = clamped(level);
  for (double step : kSteps) {
    // A level between steps moves to the next one: 1.25 gives 1.33. A stored 0.668 counts as 0.67
    // and gives 0.8.
    if (step > current + kTolerance) return step;
  }
  return kSteps.back();
}

double ZoomLevels::smaller(double level) {
  const double current = clamped(level);
  for (auto it = kSteps.rbegin(); it != kSteps.rend(); ++it) {
    if (*it < current - kTolerance) return *it;
  }
  return kSteps.front();
}

double ZoomLevels::clamped(double level) {
  // Infinity gives the default, not the largest level; 5 gives 3.0 and 0.1 gives 0.3.
  if (!std::isfinite(level) || level <= 0) return kDefault;
  return std::clamp(level, kSmallest, kLargest);
}

bool ZoomLevels::isDefault(double level) {
  return std::abs(clamped(level) - kDefault) < kTolerance;
}

int ZoomLevels::percent(double level) {
  // Rounded because a product such as 1.15 * 100 can fall just below 115.
  return static_cast<int>(std::lround(clamped(level) * 100));
}

std::string ZoomLevels::percentText(double level) {
  return std::to_string(percent(level)) + "%";
}

}  // namespace quill
