/*
 * Frames method calls and replies as consecutive values in one buffer, on top of MessageCodec.
 * Each decoder reads in the order its encoder wrote, passing one position along, and demands that
 * no bytes remain. Bad input is reported with CodecError.
 */
#include "base/channel/method_codec.h"

namespace quill {
namespace {

constexpr std::uint8_t kSuccessEnvelope = 0;
constexpr std::uint8_t kErrorEnvelope = 1;

Value readOne(const Bytes& bytes, std::size_t& position) {
  return MessageCodec::read(bytes, position);
}

void expectEnd(const Bytes& bytes, std::size_t position) {
  if (position != bytes.size()) throw CodecError("bytes left after the message");
}

}  // namespace

Bytes MethodCodec::encodeMethodCall(const MethodCall& call) {
  Bytes out;
  MessageCodec::write(out, Value(call.method));
  MessageCodec::write(out, call.arguments);
  return out;
}

MethodCall MethodCodec::decodeMethodCall(const Bytes& bytes) {
  std::size_t position = 0;
  Value method = readOne(bytes, position);
  if (!method.isString()) throw CodecError("method name is not a string");
  Value arguments = readOne(bytes, position);
  expectEnd(bytes, position);
  return {method.asString(), std::move(arguments)};
}

Bytes MethodCodec::encodeResponse(const MethodResponse& response) {
  Bytes out;
  // A not-implemented response matches neither branch and leaves the buffer empty, which
  // decodeResponse takes as that answer.
  if (const auto* success = std::get_if<MethodSuccess>(&response)) {
    out.push_back(kSuccessEnvelope);
    MessageCodec::write(out, success->result);
  } else if (const auto* failure = std::get_if<MethodFailure>(&response)) {
    out.push_back(kErrorEnvelope);
    MessageCodec::write(out, Value(failure->code));
    MessageCodec::write(out, failure->message);
    MessageCodec::write(out, failure->details);
  }
  return out;
}

MethodResponse MethodCodec::decodeResponse(const Bytes& bytes) {
  if (bytes.empty()) return MethodNotImplemented{};
  // Reading starts after the envelope byte but still works on the whole buffer, because alignment
  // counts from its start: for a double result the tag is at 1, padding fills 2 to 7 and the
  // number starts at 8.
  std::size_t position = 1;
  if (bytes[0] == kSuccessEnvelope) {
    Value result = readOne(bytes, position);
    expectEnd(bytes, position);
    return MethodSuccess{std::move(result)};
  }
  if (bytes[0] != kErrorEnvelope) throw CodecError("unknown reply envelope");
  Value code = readOne(bytes, position);
  Value message = readOne(bytes, position);
  Value details = readOne(bytes, position);
  expectEnd(bytes, position);
  if (!code.isString()) throw CodecError("error code is not a string");
  if (!message.isString() && !message.isNull()) throw CodecError("error message is not a string");
  return MethodFailure{code.asString(), std::move(message), std::move(details)};
}

}  // namespace quill
