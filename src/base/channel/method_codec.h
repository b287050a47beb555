#pragma once

#include <string>
#include <variant>

#include "base/channel/message_codec.h"

namespace quill {

struct MethodCall {
  std::string method;
  Value arguments;
};

struct MethodSuccess {
  Value result;
};
struct MethodFailure {
  std::string code;
  Value message;  // a string or null
  Value details;
};
struct MethodNotImplemented {};

using MethodResponse = std::variant<MethodSuccess, MethodFailure, MethodNotImplemented>;

// Calls are the method name then the arguments; a reply is an envelope byte (0 success,
// 1 error) and its values, or no bytes at all for "not implemented".
class MethodCodec {
 public:
  static Bytes encodeMethodCall(const MethodCall& call);
  static MethodCall decodeMethodCall(const Bytes& bytes);
  static Bytes encodeResponse(const MethodResponse& response);
  static MethodResponse decodeResponse(const Bytes& bytes);
};

}  // namespace quill
