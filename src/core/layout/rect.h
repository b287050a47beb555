#pragma once

namespace quill {

// Logical pixels, origin at the top left of the tile area, y downwards.
struct Rect {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  double width() const { return right - left; }
  double height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

}  // namespace quill
