#pragma once

#include <cstdint>
#include <functional>

namespace quill {

// Answers whether nothing of a profile's browsing may reach Quill's files: a private profile's.
using IsPrivateProfile = std::function<bool(std::int64_t profileId)>;

}  // namespace quill
