#pragma once

#include <jsc/jsc.h>

#include <cstddef>
#include <optional>
#include <string>

#include "base/channel/value.h"

namespace quill {

// What one script message from a page may cost to convert. A page chooses the message, so
// every dimension is bounded: shared references count each time they are reached.
struct ScriptMessageLimits {
  std::size_t maxValues = 10'000;
  std::size_t maxStringBytes = 1024 * 1024;  // all strings and keys together
  std::size_t maxKeysPerObject = 1'000;
  int maxDepth = 32;
  std::size_t maxMessagesPerSecond = 50;  // per tile
};

// A converted message, or the name of the limit it went over.
struct ConvertedScriptMessage {
  std::optional<Value> value;
  std::string exceededLimit;
};

// Converts a page's script message into a channel value within the limits. Numbers become
// integers only when they are whole and in range; other finite numbers stay doubles and
// non-finite ones become null.
class ScriptMessageConverter {
 public:
  explicit ScriptMessageConverter(ScriptMessageLimits limits = {}) : limits_(limits) {}
  ConvertedScriptMessage convert(JSCValue* message) const;

 private:
  ScriptMessageLimits limits_;
};

}  // namespace quill
