#pragma once

#include <cstddef>

namespace quill {

// Addresses longer than this are kept neither in history nor in the session: no page relies
// on one (it is about the engine's own practical ceiling), and each would make the files
// slow to read at every start.
inline constexpr std::size_t kMaxStoredUrlLength = 2 * 1024 * 1024;

}  // namespace quill
