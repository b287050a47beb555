#pragma once

#include <string>

namespace quill {

// The zoom steps a tile moves through with the keys and the wheel, from 30 % to 300 %.
class ZoomLevels {
 public:
  static constexpr double kSmallest = 0.3;
  static constexpr double kLargest = 3.0;
  static constexpr double kDefault = 1.0;

  // The next step above (below) the level; the largest (smallest) step stays where it is.
  static double larger(double level);
  static double smaller(double level);
  // A level from a file or a host, within range; nothing usable gives the default.
  static double clamped(double level);
  static bool isDefault(double level);
  // 150 for 1.5: what the tile's bar shows, in its language's way of writing a percentage.
  static int percent(double level);
  // "150%", as the log writes it.
  static std::string percentText(double level);
};

}  // namespace quill
