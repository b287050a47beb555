#pragma once

namespace quill {

// A direction on screen, for moving the focus between tiles and growing a tile.
enum class Direction { left, right, up, down };

// Left and right run along the width; up and down along the height.
inline bool isHorizontal(Direction direction) {
  return direction == Direction::left || direction == Direction::right;
}

}  // namespace quill
