#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/utils/json.h"

namespace quill {

// How a built-in layout divides its area when the user has moved its boundaries. Each part is
// optional: what is missing (or does not match the current number of columns or rows) is
// divided evenly, as the layout does by itself.
struct LayoutShares {
  // Where the split layouts' line between the large tile and the others lies, as a fraction of
  // the area's width (side by side) or height (one above the others).
  std::optional<double> split;
  // The grid's columns and rows (in the split layouts: the grid of the smaller tiles), as
  // fractions of the length left after the gaps; they add up to 1.
  std::vector<double> columns;
  std::vector<double> rows;

  bool empty() const { return !split && columns.empty() && rows.empty(); }
  // Equal but for the rounding of fractions computed from sizes.
  bool isCloseTo(const LayoutShares& other) const;
  // Never throws: values that are not usable shares are left out, lists are scaled to add up
  // to 1.
  static LayoutShares fromJson(const Json& value);
  Json toJson() const;
  bool operator==(const LayoutShares&) const = default;
};

// Shares by layout name.
using LayoutSharesByName = std::map<std::string, LayoutShares>;

// Never throws; entries that hold no usable share are left out.
LayoutSharesByName layoutSharesFromJson(const Json& value);
Json layoutSharesToJson(const LayoutSharesByName& shares);

}  // namespace quill
