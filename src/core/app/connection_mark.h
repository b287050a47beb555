#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/channel/webview_events.h"

namespace quill {

// What the mark at the left of a tile's address field says of the page's connection, and the
// facts its popover lists.
struct ConnectionMark {
  ConnectionSecurity security = ConnectionSecurity::local;
  // Beside the icon; empty for a secure page, whose lock says enough.
  std::string label;
  std::string host;
  std::string verdict;
  // "Subject: ...", "Issued by: ...", "Valid from ...", "Valid until ...", for https.
  std::vector<std::string> certificateLines;

  bool shown() const { return security != ConnectionSecurity::local; }
  static ConnectionMark of(const std::optional<ConnectionSecurityReport>& report);
};

}  // namespace quill
