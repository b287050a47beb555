/*
 * Reads, writes and compares the sizes a user gave to layouts. Reading is lenient: an unusable
 * part is dropped by itself and the rest is kept, and a layout with no usable part gets no entry.
 * Writing leaves out empty parts, so that they read back as missing, which means evenly divided.
 */
#include "core/layout/layout_shares.h"

#include <cmath>
#include <numeric>

namespace quill {
namespace {

// More columns or rows than any tile limit makes sense for; a longer list is not a share list.
constexpr std::size_t kMaxSegments = 64;
// Bounds how many entries are kept from a stored object, however large it is.
constexpr std::size_t kMaxLayouts = 64;

bool isShare(const Json& value) {
  if (!value.is_number()) return false;
  // Converted only after the type check, because get throws for a value of another type.
  const double number = value.get<double>();
  return std::isfinite(number) && number > 0;
}

// Nothing unless every element is a positive number; scaled so that the shares add up to 1.
std::vector<double> sharesOf(const Json& object, const char* key) {
  // Callers have made sure that this is an object. A list of one is refused too, as a single
  // column or row has nothing to share.
  auto it = object.find(key);
  if (it == object.end() || !it->is_array() || it->size() < 2 || it->size() > kMaxSegments)
    return {};
  std::vector<double> shares;
  for (const Json& element : *it) {
    if (!isShare(element)) return {};
    shares.push_back(element.get<double>());
  }
  const double sum = std::accumulate(shares.begin(), shares.end(), 0.0);
  // Finite numbers can still add up to infinity, and dividing by that would turn the shares into
  // zeros.
  if (!std::isfinite(sum)) return {};
  // For example, 1 and 3 become 0.25 and 0.75.
  for (double& share : shares) share /= sum;
  return shares;
}

}  // namespace

bool LayoutShares::isCloseTo(const LayoutShares& other) const {
  constexpr double kRounding = 1e-12;
  const auto close = [](const std::vector<double>& first, const std::vector<double>& second) {
    if (first.size() != second.size()) return false;
    for (std::size_t i = 0; i < first.size(); ++i) {
      if (std::fabs(first[i] - second[i]) > kRounding) return false;
    }
    return true;
  };
  // A missing split differs from one that happens to equal the layout's default.
  if (split.has_value() != other.split.has_value()) return false;
  if (split && std::fabs(*split - *other.split) > kRounding) return false;
  return close(columns, other.columns) && close(rows, other.rows);
}

LayoutShares LayoutShares::fromJson(const Json& value) {
  LayoutShares shares;
  if (!value.is_object()) return shares;
  if (auto split = value.find("split"); split != value.end() && isShare(*split)) {
    // A split of 1 or more would leave no room for the other tiles.
    if (const double fraction = split->get<double>(); fraction < 1) shares.split = fraction;
  }
  shares.columns = sharesOf(value, "columns");
  shares.rows = sharesOf(value, "rows");
  return shares;
}

Json LayoutShares::toJson() const {
  Json object = Json::object();
  if (split) object["split"] = *split;
  if (!columns.empty()) object["columns"] = columns;
  if (!rows.empty()) object["rows"] = rows;
  return object;
}

LayoutSharesByName layoutSharesFromJson(const Json& value) {
  LayoutSharesByName byName;
  if (!value.is_object()) return byName;
  for (const auto& [name, entry] : value.items()) {
    // Counts kept entries, so unusable ones do not use up the limit.
    if (byName.size() >= kMaxLayouts) break;
    LayoutShares shares = LayoutShares::fromJson(entry);
    if (!shares.empty()) byName.emplace(name, std::move(shares));
  }
  return byName;
}

Json layoutSharesToJson(const LayoutSharesByName& shares) {
  Json object = Json::object();
  for (const auto& [name, entry] : shares) {
    if (!entry.empty()) object[name] = entry.toJson();
  }
  return object;
}

}  // namespace quill
