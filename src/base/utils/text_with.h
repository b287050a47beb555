#pragma once

#include <glib.h>

#include <memory>
#include <string>
#include <type_traits>

namespace quill {
namespace text_with_detail {

inline const char* printable(const std::string& text) {
  return text.c_str();
}
inline const char* printable(const char* text) {
  return text;
}
// Counts go in as int ("%d"): a wider integer would not match what the format reads.
template <typename Number>
requires std::is_arithmetic_v<Number> Number printable(Number number) {
  static_assert(std::is_floating_point_v<Number> || sizeof(Number) <= sizeof(int),
                "pass a count as int");
  return number;
}

}  // namespace text_with_detail

// A translated text with its values put in: the translation keeps the whole sentence, and may
// reorder the values ("%2$s … %1$s"). The format is printf's, as gettext's tools check it.
template <typename... Values>
std::string textWith(const char* format, const Values&... values) {
  const std::unique_ptr<gchar, decltype(&g_free)> text(
      g_strdup_printf(format, text_with_detail::printable(values)...), &g_free);
  return text ? std::string(text.get()) : std::string();
}

}  // namespace quill
