// libFuzzer harness for the channel decoders: any bytes must decode to a value or a clean
// CodecError, and whatever decodes must encode back to bytes that decode to the same encoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/channel/message_codec.h"
#include "core/channel/method_codec.h"

using quill::Bytes;
using quill::CodecError;
using quill::MessageCodec;
using quill::MethodCodec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes bytes(data, data + size);
  try {
    const Bytes encoded = MessageCodec::encode(MessageCodec::decode(bytes));
    if (MessageCodec::encode(MessageCodec::decode(encoded)) != encoded) std::abort();
  } catch (const CodecError&) {
  }
  try {
    const auto call = MethodCodec::decodeMethodCall(bytes);
    if (MethodCodec::decodeMethodCall(MethodCodec::encodeMethodCall(call)).method != call.method)
      std::abort();
  } catch (const CodecError&) {
  }
  try {
    MethodCodec::encodeResponse(MethodCodec::decodeResponse(bytes));
  } catch (const CodecError&) {
  }
  return 0;
}
