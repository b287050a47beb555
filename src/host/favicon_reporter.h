#pragma once

#include <webkit/webkit.h>

#include <string>

#include "host/event_sender.h"

namespace quill {

// Tells the app the icon of a tile's page, from the engine's favicon database of the tile's
// profile. A page chooses its icon: one larger than kMaxSide (or whose PNG exceeds the channel's
// bound) is not encoded at all, and the tile shows none.
class FaviconReporter {
 public:
  static constexpr int kMaxSide = 256;

  FaviconReporter(std::string tileId, EventSender send)
      : tileId_(std::move(tileId)), send_(std::move(send)) {}
  FaviconReporter(const FaviconReporter&) = delete;
  FaviconReporter& operator=(const FaviconReporter&) = delete;

  // The view's "favicon" property changed: `icon` is none while the page has no icon.
  void faviconChanged(GdkTexture* icon);

  // The base64 PNG sent for the icon, or "" for none.
  static std::string encoded(GdkTexture* icon);

 private:
  std::string tileId_;
  EventSender send_;
  std::string sent_;
};

}  // namespace quill
