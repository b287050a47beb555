#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quill {

inline constexpr const char* kApplicationName = "Quill Browser";

// Texts a page chooses (its title, the addresses of its links) as the window and the tiles show
// them: on one line, without control or reordering characters, and short.
class PageTexts {
 public:
  static constexpr std::size_t kMaxTitleCodePoints = 160;
  static constexpr std::size_t kMaxLinkCodePoints = 300;

  // White space runs (line breaks and tabs included) become one space; trimmed; bounded.
  static std::string cleanTitle(std::string_view title);
  // The page's title, else its address, then the application's name; the name alone for a
  // blank tile or no tile.
  static std::string windowTitle(std::string_view pageTitle, std::string_view url);
  // The address of the link under the pointer, without its user information; empty for none.
  static std::string linkTarget(std::string_view url);
};

}  // namespace quill
