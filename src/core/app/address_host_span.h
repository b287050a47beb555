#pragma once

#include <optional>
#include <string>

namespace quill {

// Where the host stands in an address as the field shows it, and the part of it that is the
// registrable domain (the public suffix and the one label before it: "example.co.uk" in
// "login.example.co.uk"). Offsets are in code points, as the field counts them. A subdomain can
// be made long enough to push the real domain out of a narrow field; the field keeps the end
// of the host in view and shows the registrable domain in full strength.
struct AddressHostSpan {
  int hostStart = 0;
  // Equal to hostStart for a host without a known suffix (an IP address, "localhost").
  int registrableStart = 0;
  int hostEnd = 0;

  // Nothing for text without a host (a search, "about:blank", a half-typed address).
  static std::optional<AddressHostSpan> of(const std::string& shownAddress);
  bool operator==(const AddressHostSpan&) const = default;
};

}  // namespace quill
