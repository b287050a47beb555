/*
 * Finds a neighbour by measuring the other rectangles against the starting one: the gap in the
 * direction asked for, the overlap across it and the offset between the middles. Candidates that
 * fail the gap or overlap test are dropped, and isBetter decides whether one of the rest replaces
 * the best so far.
 */
#include "core/layout/tile_neighbours.h"

#include <algorithm>
#include <cmath>

namespace quill {
namespace {

// Rounding may take a fraction of a pixel off a position.
constexpr double kTolerance = 0.5;

struct Candidate {
  std::size_t index = 0;
  double distance = 0;
  double alongside = 0;
  double offCentre = 0;
};

// Whether the first candidate is the better neighbour.
bool isBetter(const Candidate& first, const Candidate& second) {
  // A difference within the tolerance counts as a tie and passes the choice on to the next
  // measure.
  if (std::fabs(first.distance - second.distance) > kTolerance)
    return first.distance < second.distance;
  if (std::fabs(first.alongside - second.alongside) > kTolerance)
    return first.alongside > second.alongside;
  if (std::fabs(first.offCentre - second.offCentre) > kTolerance)
    return first.offCentre < second.offCentre;
  return first.index < second.index;
}

}  // namespace

std::optional<std::size_t> TileNeighbours::inDirection(const std::vector<Rect>& rects,
                                                       std::size_t from, Direction direction) {
  if (from >= rects.size()) return std::nullopt;
  const Rect& r = rects[from];
  std::optional<Candidate> best;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (i == from) continue;
    const Rect& other = rects[i];
    Candidate candidate{i};
    // From a tile spanning 0 to 100 both ways, going right to one with left 110, top 60 and bottom
    // 200 gives distance 10, alongside 40 and offCentre 80.
    if (isHorizontal(direction)) {
      candidate.distance =
          direction == Direction::right ? other.left - r.right : r.left - other.right;
      candidate.alongside = std::min(r.bottom, other.bottom) - std::max(r.top, other.top);
      candidate.offCentre = std::fabs((other.top + other.bottom) - (r.top + r.bottom)) / 2;
    } else {
      candidate.distance =
          direction == Direction::down ? other.top - r.bottom : r.top - other.bottom;
      candidate.alongside = std::min(r.right, other.right) - std::max(r.left, other.left);
      candidate.offCentre = std::fabs((other.left + other.right) - (r.left + r.right)) / 2;
    }
    // Tiles that meet only at a corner have no stretch alongside and drop out, while an overlap of
    // up to half a pixel still counts as lying beside.
    if (candidate.distance < -kTolerance || candidate.alongside <= kTolerance) continue;
    if (!best || isBetter(candidate, *best)) best = candidate;
  }
  if (!best) return std::nullopt;
  return best->index;
}

}  // namespace quill
