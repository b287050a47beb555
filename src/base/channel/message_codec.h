#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "base/channel/value.h"

namespace quill {

using Bytes = std::vector<std::uint8_t>;

// Malformed bytes: a truncated message, an unknown type tag, an impossible length, invalid
// UTF-8, nesting deeper than the decoder allows, or bytes left over.
class CodecError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Binary encoding of a Value: a one-byte type tag, then the payload. Sizes are written
// compactly (one byte below 254, else a marker and 2 or 4 bytes), numbers little-endian,
// doubles aligned to 8 bytes from the start of the message.
class MessageCodec {
 public:
  static constexpr int kMaxDepth = 64;

  static Bytes encode(const Value& value);
  // Throws CodecError; never reads past the input or allocates more than it holds.
  static Value decode(const Bytes& bytes);

  // Pieces used by the method codec, which writes several values into one message.
  static void write(Bytes& out, const Value& value);
  static Value read(const Bytes& bytes, std::size_t& position);
};

}  // namespace quill
