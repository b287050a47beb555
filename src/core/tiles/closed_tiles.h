#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace quill {

// A tile as it was when it closed, enough to open it again where it was.
struct ClosedTile {
  std::string tileId;
  std::string url;
  std::int64_t profileId = 0;
  std::int64_t index = 0;
  // The engine's back/forward list, as the host gave it back; empty when it gave none.
  std::string sessionState;
  bool operator==(const ClosedTile&) const = default;
};

// The tiles closed in this run, the last closed first out, bounded: the oldest go.
class ClosedTiles {
 public:
  static constexpr std::size_t kMaxEntries = 25;
  // The back/forward list is dropped above this size; the tile still reopens at its address.
  static constexpr std::size_t kMaxSessionStateBytes = 512 * 1024;

  void push(ClosedTile tile);
  std::optional<ClosedTile> popLast();
  // Forgets a tile that came back another way (the undo of an eviction).
  void remove(const std::string& tileId);
  void clear() { entries_.clear(); }
  std::size_t size() const { return entries_.size(); }

 private:
  std::deque<ClosedTile> entries_;
};

}  // namespace quill
