#pragma once

#include <string>

#include "core/notifications/eviction_state.h"

namespace quill {

// "Closed “Inbox” to make room": the page's title, else its address's host, cut to a length a
// notice can show (a page chooses its title).
std::string evictionNoticeText(const EvictedTileInfo& evicted);

}  // namespace quill
