#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quill {

// A profile's number from the settings file. The app keeps it as a number; the channel and the
// host's store names carry its decimal text.
class ProfileId {
 public:
  // The profile a tile without one belongs to.
  static constexpr std::int64_t kDefault = 1;

  constexpr ProfileId() = default;
  constexpr explicit ProfileId(std::int64_t number) : number_(number) {}

  // Nothing for text that is not a whole decimal number (no sign, space or leading '+').
  static std::optional<ProfileId> fromText(std::string_view text);

  constexpr std::int64_t number() const { return number_; }
  std::string text() const { return std::to_string(number_); }

  constexpr auto operator<=>(const ProfileId&) const = default;

 private:
  std::int64_t number_ = kDefault;
};

}  // namespace quill
