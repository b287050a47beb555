/*
 * Turns a Value into tagged bytes and back. Writing recurses through writeValue, which appends to
 * the caller's buffer; reading recurses through Reader, which moves the caller's position past
 * what it consumed. That lets several values share one buffer, read back in the order they were
 * written. Both directions measure the alignment of doubles from the start of the whole buffer, so
 * their offsets have to agree. Errors surface as CodecError, and a failed write can leave part of
 * a value in the buffer.
 */
#include "base/channel/message_codec.h"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace quill {
namespace {

// These numbers are the wire format shared by writeValue and readValue, so changing one makes
// existing peers misread messages. A number not listed here is refused on reading.
enum Tag : std::uint8_t {
  kNull = 0,
  kTrue = 1,
  kFalse = 2,
  kInt32 = 3,
  kInt64 = 4,
  kFloat64 = 6,
  kString = 7,
  kList = 12,
  kMap = 13,
};

template <typename T>
void writeLittleEndian(Bytes& out, T value) {
  std::uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  if constexpr (G_BYTE_ORDER == G_BIG_ENDIAN) std::reverse(raw, raw + sizeof(T));
  out.insert(out.end(), raw, raw + sizeof(T));
}

// Sizes 0 to 253 fit in the byte itself because 254 and 255 are markers. So 253 takes one byte,
// 254 becomes 254, 254, 0 and 65536 becomes 255, 0, 0, 1, 0.
void writeSize(Bytes& out, std::size_t size) {
  if (size < 254) {
    out.push_back(static_cast<std::uint8_t>(size));
  } else if (size <= 0xFFFF) {
    out.push_back(254);
    writeLittleEndian(out, static_cast<std::uint16_t>(size));
  } else {
    if (size > std::numeric_limits<std::uint32_t>::max()) throw CodecError("value too large");
    out.push_back(255);
    writeLittleEndian(out, static_cast<std::uint32_t>(size));
  }
}

void alignTo(Bytes& out, std::size_t alignment) {
  while (out.size() % alignment != 0) out.push_back(0);
}

void writeValue(Bytes& out, const Value& value, int depth) {
  // The root is at depth 0 and the limit itself passes, so a number inside 64 nested lists is
  // written while one inside 65 is refused. The reader counts the same way.
  if (depth > MessageCodec::kMaxDepth) throw CodecError("value nested too deeply");
  switch (value.kind()) {
    case Value::Kind::null:
      out.push_back(kNull);
      break;
    case Value::Kind::boolean:
      out.push_back(value.asBool() ? kTrue : kFalse);
      break;
    case Value::Kind::integer: {
      const std::int64_t number = value.asInt();
      // Both integer forms read back as 64-bit, so the shorter one saves space without showing in
      // the decoded value.
      if (number >= std::numeric_limits<std::int32_t>::min() &&
          number <= std::numeric_limits<std::int32_t>::max()) {
        out.push_back(kInt32);
        writeLittleEndian(out, static_cast<std::int32_t>(number));
      } else {
        out.push_back(kInt64);
        writeLittleEndian(out, number);
      }
      break;
    }
    case Value::Kind::floating:
      out.push_back(kFloat64);
      // The padding sits between tag and number: in an empty buffer the tag lands at 0, zeros fill
      // 1 to 7 and the double starts at 8.
      alignTo(out, 8);
      writeLittleEndian(out, value.asDouble());
      break;
    case Value::Kind::string:
      out.push_back(kString);
      writeSize(out, value.asString().size());
      out.insert(out.end(), value.asString().begin(), value.asString().end());
      break;
    case Value::Kind::list:
      out.push_back(kList);
      writeSize(out, value.asList().size());
      for (const Value& element : value.asList()) writeValue(out, element, depth + 1);
      break;
    case Value::Kind::map:
      out.push_back(kMap);
      writeSize(out, value.asMap().size());
      for (const MapEntry& entry : value.asMap()) {
        writeValue(out, entry.key, depth + 1);
        writeValue(out, entry.value, depth + 1);
      }
      break;
  }
}

class Reader {
 public:
  Reader(const Bytes& bytes, std::size_t& position) : bytes_(bytes), position_(position) {}

  Value readValue(int depth) {
    if (depth > MessageCodec::kMaxDepth) throw CodecError("message nested too deeply");
    const std::uint8_t tag = readByte();
    switch (tag) {
      case kNull:
        return Value();
      case kTrue:
        return Value(true);
      case kFalse:
        return Value(false);
      case kInt32:
        return Value(static_cast<std::int64_t>(readLittleEndian<std::int32_t>()));
      case kInt64:
        return Value(readLittleEndian<std::int64_t>());
      case kFloat64:
        skipAlignment(8);
        return Value(readLittleEndian<double>());
      case kString:
        return readString();
      case kList:
        return readList(depth);
      case kMap:
        return readMap(depth);
      default:
        throw CodecError("unknown type tag " + std::to_string(tag));
    }
  }

 private:
  void need(std::size_t count) const {
    // Subtracting avoids a sum that could wrap for a huge count, but it relies on position_ being
    // no greater than the size. The starting position given to MessageCodec::read must obey this
    // too.
    if (count > bytes_.size() - position_) throw CodecError("message truncated");
  }

  std::uint8_t readByte() {
    need(1);
    return bytes_[position_++];
  }

  template <typename T>
  T readLittleEndian() {
    need(sizeof(T));
    std::uint8_t raw[sizeof(T)];
    std::memcpy(raw, bytes_.data() + position_, sizeof(T));
    if constexpr (G_BYTE_ORDER == G_BIG_ENDIAN) std::reverse(raw, raw + sizeof(T));
    position_ += sizeof(T);
    T value;
    std::memcpy(&value, raw, sizeof(T));
    return value;
  }

  void skipAlignment(std::size_t alignment) {
    // The outer remainder turns a full step into none: position 9 gives 7, position 8 gives 0
    // rather than 8. The skipped bytes are not checked for being zero.
    const std::size_t padding = (alignment - position_ % alignment) % alignment;
    need(padding);
    position_ += padding;
  }

  std::size_t readSize() {
    const std::uint8_t first = readByte();
    if (first < 254) return first;
    if (first == 254) return readLittleEndian<std::uint16_t>();
    return readLittleEndian<std::uint32_t>();
  }

  // Every element takes at least one byte, so a count beyond the bytes left is a lie: refuse
  // it before reserving anything.
  std::size_t readCount(std::size_t bytesPerElement) {
    const std::size_t count = readSize();
    // Dividing the bytes left avoids overflow in a product. With 5 bytes left, a map claiming 3
    // entries is refused, since 5 / 2 is 2.
    if (count > (bytes_.size() - position_) / bytesPerElement)
      throw CodecError("length beyond the end of the message");
    return count;
  }

  Value readString() {
    const std::size_t length = readCount(1);
    const char* start = reinterpret_cast<const char*>(bytes_.data() + position_);
    // This check also refuses a zero byte inside the string, because the length-taking form of the
    // GLib validator does not allow one.
    if (!g_utf8_validate_len(start, length, nullptr)) throw CodecError("string is not UTF-8");
    position_ += length;
    return Value(std::string(start, length));
  }

  Value readList(int depth) {
    const std::size_t count = readCount(1);
    ValueList list;
    list.reserve(count);
    for (std::size_t i = 0; i < count; ++i) list.push_back(readValue(depth + 1));
    return Value(std::move(list));
  }

  Value readMap(int depth) {
    const std::size_t count = readCount(2);
    ValueMap map;
    map.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      // Separate statements fix the order, since the key's bytes come first. Keys of any kind are
      // accepted, and repeated keys are all kept in the order read.
      Value key = readValue(depth + 1);
      Value value = readValue(depth + 1);
      map.push_back({std::move(key), std::move(value)});
    }
    return Value(std::move(map));
  }

  const Bytes& bytes_;
  std::size_t& position_;
};

}  // namespace

void MessageCodec::write(Bytes& out, const Value& value) {
  writeValue(out, value, 0);
}

Value MessageCodec::read(const Bytes& bytes, std::size_t& position) {
  return Reader(bytes, position).readValue(0);
}

Bytes MessageCodec::encode(const Value& value) {
  Bytes out;
  write(out, value);
  return out;
}

Value MessageCodec::decode(const Bytes& bytes) {
  std::size_t position = 0;
  Value value = read(bytes, position);
  if (position != bytes.size()) throw CodecError("bytes left after the value");
  return value;
}

}  // namespace quill
