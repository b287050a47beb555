#pragma once

#include <cstddef>

namespace quill {

// Addresses longer than this are kept neither in the session nor in the downloads list: no page
// relies on one (it is about the engine's own practical ceiling), and each would make the files
// slow to read at every start.
inline constexpr std::size_t kMaxStoredUrlLength = 2 * 1024 * 1024;

// History keeps a tighter bound: nobody picks such an address from the completion list, and a
// page that reloads itself with ever new giant addresses would otherwise fill the file.
inline constexpr std::size_t kMaxHistoryUrlLength = 64 * 1024;

}  // namespace quill
