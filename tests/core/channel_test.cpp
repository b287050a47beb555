/*
 * Tests the channel from its bytes up to its calls: values and method envelopes must round-trip,
 * damaged bytes must raise CodecError, and an in-process pair of ends must carry calls, failures
 * and events. The channel tests register a handler on one end, send from the other and then turn a
 * virtual event loop by hand, because nothing is delivered before the loop runs. A separate table
 * checks which texts count as profile ids.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/channel/method_channel.h"
#include "base/channel/profile_id.h"
#include "virtual_event_loop.h"

namespace quill {
namespace {

using testing::VirtualEventLoop;

// Wraps an empty list depth times, so depth 0 is one list and depth 2 is three, one inside the
// other. MessageCodec accepts kMaxDepth wrappings and refuses one more.
Value deepList(int depth) {
  Value value = Value::list({});
  for (int i = 0; i < depth; ++i) value = Value::list({value});
  return value;
}

// Picks values at the borders of the encoding: 2147483647 is the last integer that fits 32 bits
// and 2147483648 the first that needs 64.
std::vector<Value> everyKind() {
  // Keys that are a number and null, since a map may have keys other than text.
  ValueMap mixedKeys;
  mixedKeys.push_back({Value(7), Value("seven")});
  mixedKeys.push_back({Value(), Value(true)});
  return {
      Value(),
      Value(true),
      Value(false),
      Value(0),
      Value(-1),
      Value(std::int64_t{2147483647}),
      Value(std::int64_t{2147483648}),
      Value(std::numeric_limits<std::int64_t>::min()),
      Value(3.25),
      Value(-0.0),
      Value(std::numeric_limits<double>::infinity()),
      Value(""),
      Value("tile-1"),
      Value("üñí😀"),
      Value(std::string(70000, 'x')),  // four-byte size
      Value(std::string(300, 'y')),    // two-byte size
      Value::list({1, "two", 3.5, Value(), Value::list({})}),
      Value::map(
          {{"tileId", "t"}, {"status", 404}, {"nested", Value::map({{"a", Value::list({true})}})}}),
      Value(std::move(mixedKeys)),
      deepList(MessageCodec::kMaxDepth),
  };
}

TEST(MessageCodec, EveryKindRoundTrips) {
  for (const Value& value : everyKind()) {
    // Cut to 80 characters, because one sample alone is 70000 long and would flood the failure
    // message.
    EXPECT_EQ(MessageCodec::decode(MessageCodec::encode(value)), value)
        << value.toText().substr(0, 80);
  }
  // Doubles are aligned to 8 bytes within the message, whatever precedes them.
  const Value list = Value::list({"a", 1.5, Value::list({"bc", 2.5})});
  // The first double's tag is byte 5, after the list's tag and size and the three bytes of "a", so
  // two bytes of padding bring its value to offset 8. The inner double needs one byte, from 23 to
  // 24, so both paddings differ and a fixed amount would fail.
  EXPECT_EQ(MessageCodec::decode(MessageCodec::encode(list)), list);
  // Checked apart from everyKind because NaN is not equal to itself and would fail any comparison.
  const Value nan = MessageCodec::decode(MessageCodec::encode(Value(std::nan(""))));
  EXPECT_TRUE(nan.isDouble() && std::isnan(nan.asDouble()));
}

TEST(MethodCodec, CallsAndEveryReplyKindRoundTrip) {
  for (const Value& arguments : everyKind()) {
    const MethodCall call =
        MethodCodec::decodeMethodCall(MethodCodec::encodeMethodCall({"createWebView", arguments}));
    EXPECT_EQ(call.method, "createWebView");
    EXPECT_EQ(call.arguments, arguments);
    const auto success =
        MethodCodec::decodeResponse(MethodCodec::encodeResponse(MethodSuccess{arguments}));
    EXPECT_EQ(std::get<MethodSuccess>(success).result, arguments);
  }
  const auto failure = std::get<MethodFailure>(MethodCodec::decodeResponse(
      MethodCodec::encodeResponse(MethodFailure{"bad_args", Value("Missing args"), Value()})));
  EXPECT_EQ(failure.code, "bad_args");
  EXPECT_EQ(failure.message, Value("Missing args"));
  EXPECT_TRUE(failure.details.isNull());
  // A failure without a message must keep its details, and the null must not turn into an empty
  // text.
  const auto nullMessage = std::get<MethodFailure>(MethodCodec::decodeResponse(
      MethodCodec::encodeResponse(MethodFailure{"x", Value(), Value::list({1})})));
  EXPECT_TRUE(nullMessage.message.isNull());
  EXPECT_EQ(nullMessage.details, Value::list({1}));
  EXPECT_TRUE(std::holds_alternative<MethodNotImplemented>(
      MethodCodec::decodeResponse(MethodCodec::encodeResponse(MethodNotImplemented{}))));
}

TEST(MessageCodec, MalformedBytesAreCleanErrors) {
  // The first byte is a tag and, for texts, lists and maps, a size follows: one byte, or 254 and
  // two bytes, or 255 and four. So {7, 10, 'a'} claims ten characters and holds one. In the UTF-8
  // case 0xC3 starts a two-byte character, but 0x28 cannot continue it.
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"unknown tag", {99}},
      {"truncated int32", {3, 1, 2}},
      {"truncated int64", {4, 1, 2, 3, 4}},
      {"truncated double", {6, 0, 0, 0}},
      {"string longer than the message", {7, 10, 'a'}},
      {"absurd four-byte string length", {7, 255, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"absurd list length", {12, 255, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"absurd map length", {13, 254, 0xFF, 0xFF, 0}},
      {"truncated size marker", {12, 254, 1}},
      {"invalid UTF-8", {7, 2, 0xC3, 0x28}},
      {"trailing bytes", {0, 0}},
      {"map missing its value", {13, 1, 0}},
  };
  // The huge sizes must be checked against the bytes left before memory is reserved for them: an
  // allocation failure is not a CodecError and would fail the case.
  for (const Case& c : cases) EXPECT_THROW(MessageCodec::decode(c.bytes), CodecError) << c.what;

  // Nested beyond the bound: refused, however deep, without exhausting the stack.
  Bytes deep(200000, 12);
  // Turns the buffer into pairs of 12 and 1, each a list with one element, which makes 100000
  // nested levels.
  for (std::size_t i = 0; i < deep.size(); i += 2) deep[i + 1] = 1;
  EXPECT_THROW(MessageCodec::decode(deep), CodecError);
  // The bound holds for writing too, so a value that could not be read back is not sent.
  EXPECT_THROW(MessageCodec::encode(deepList(MessageCodec::kMaxDepth + 1)), CodecError);
}

// A call is a name followed by its arguments. A failure reply is the byte 1, then a text code, a
// message that is text or null, and details. Each case breaks one of these parts.
TEST(MethodCodec, MalformedMessagesAreCleanErrors) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool isCall;
  } cases[] = {
      {"call name not a string", {3, 1, 0, 0, 0, 0}, true},
      {"call without arguments", {7, 1, 'x'}, true},
      {"unknown envelope", {9, 0}, false},
      {"error code not a string", {1, 0, 0, 0}, false},
      {"error message a number", {1, 7, 1, 'x', 3, 1, 0, 0, 0, 0}, false},
      {"error without details", {1, 7, 1, 'x', 0}, false},
  };
  for (const Case& c : cases) {
    if (c.isCall) {
      EXPECT_THROW(MethodCodec::decodeMethodCall(c.bytes), CodecError) << c.what;
    } else {
      EXPECT_THROW(MethodCodec::decodeResponse(c.bytes), CodecError) << c.what;
    }
  }
}

class ChannelTest : public ::testing::Test {
 protected:
  VirtualEventLoop loop;
  // Must stay below loop: members are built in this order and destroyed in reverse, so the loop
  // exists for the channel's whole life.
  InProcessChannel channel{"browser/webview", loop};
};

TEST_F(ChannelTest, CallsAndRepliesArriveOnLaterTurns) {
  std::vector<std::string> trace;
  channel.hostEnd().setMethodCallHandler([&](MethodCall call) -> Task<Value> {
    trace.push_back("host got " + call.method);
    co_return Value::map({{"echo", call.arguments}});
  });
  // Kept in a named variable on purpose. A coroutine lambda reaches its captures through the
  // lambda object, which therefore has to outlive the task.
  auto call = [&]() -> Task<Value> {
    trace.push_back("calling");
    Value result = co_await channel.appEnd().invokeMethod("ping", Value(1));
    trace.push_back("app got reply");
    co_return result;
  };
  Task<Value> task = call();
  trace.push_back("call returned");
  // The call has run up to its co_await, but the host has seen nothing, as the loop has not turned
  // yet.
  EXPECT_EQ(trace, (std::vector<std::string>{"calling", "call returned"}));
  EXPECT_EQ(testing::waitFor(loop, task), Value::map({{"echo", 1}}));
  EXPECT_EQ(trace, (std::vector<std::string>{"calling", "call returned", "host got ping",
                                             "app got reply"}));
}

TEST_F(ChannelTest, FailuresReachTheCallerCleanly) {
  // Runs the loop until the task is done but does not read it, so a failure is thrown only by the
  // caller's get().
  auto invoke = [&](const char* method) {
    Task<Value> task = channel.appEnd().invokeMethod(method, Value());
    loop.runUntil([&] { return task.isReady(); });
    return task;
  };
  // Nobody answers yet.
  Task<Value> unanswered = invoke("createWebView");
  try {
    unanswered.get();
    FAIL() << "expected a failure";
  } catch (const MethodCallError& error) {
    EXPECT_EQ(error.code(), "channel_unavailable");
  }

  // An ordinary function, not a coroutine: it throws before any task exists, and the channel has
  // to turn that into a reply as well.
  channel.hostEnd().setMethodCallHandler([](MethodCall call) -> Task<Value> {
    if (call.method == "refuse") throw MethodCallError("bad_args", Value("Missing args"));
    if (call.method == "crash") throw std::runtime_error("broken");
    throw MethodNotImplementedError(call.method);
  });
  Task<Value> refused = invoke("refuse");
  try {
    refused.get();
    FAIL() << "expected a failure";
  } catch (const MethodCallError& error) {
    EXPECT_EQ(error.code(), "bad_args");
    EXPECT_EQ(error.message(), Value("Missing args"));
  }
  Task<Value> crashed = invoke("crash");
  // The runtime_error does not cross the channel as itself; the caller sees a MethodCallError.
  EXPECT_THROW(crashed.get(), MethodCallError);
  Task<Value> unknown = invoke("unknown");
  EXPECT_THROW(unknown.get(), MethodNotImplementedError);
}

TEST_F(ChannelTest, MalformedBytesGetAnErrorReplyAndTheHandlerIsNotCalled) {
  bool handled = false;
  channel.hostEnd().setMethodCallHandler([&](MethodCall) -> Task<Value> {
    handled = true;
    co_return Value();
  });
  // Optional, so that no reply yet differs from an empty one.
  std::optional<Bytes> reply;
  // Raw bytes bypass the method encoding: a text that claims 200 characters and holds one.
  channel.appEnd().sendMessage({7, 200, 'x'}, [&](Bytes bytes) { reply = std::move(bytes); });
  loop.runUntil([&] { return reply.has_value(); });
  ASSERT_TRUE(reply);
  EXPECT_FALSE(handled);
  EXPECT_EQ(std::get<MethodFailure>(MethodCodec::decodeResponse(*reply)).code, "bad_message");
}

TEST_F(ChannelTest, EventsFromTheHostNeedNoReply) {
  std::vector<std::string> received;
  channel.appEnd().setMethodCallHandler([&](MethodCall call) -> Task<Value> {
    received.push_back(call.method + " " + call.arguments.stringOr("tileId"));
    co_return Value();
  });
  channel.hostEnd().sendEvent("webviewFocus", Value::map({{"tileId", "a"}}));
  channel.hostEnd().sendEvent("webviewFocus", Value::map({{"tileId", "b"}}));
  // Sending only queues the events, so the handler cannot run inside sendEvent.
  EXPECT_TRUE(received.empty());
  loop.runPending();
  EXPECT_EQ(received, (std::vector<std::string>{"webviewFocus a", "webviewFocus b"}));
}

// The largest 64-bit number is an id, and one above it is refused instead of wrapping round. Signs
// other than a leading minus, spaces and trailing letters are refused too.
TEST(ProfileIdText, OnlyWholeDecimalNumbersAreIds) {
  struct Case {
    std::string_view text;
    std::optional<std::int64_t> number;
  };
  for (const Case& c : std::vector<Case>{{"1", 1},
                                         {"42", 42},
                                         {"-3", -3},
                                         {"9223372036854775807", INT64_MAX},
                                         {"9223372036854775808", std::nullopt},
                                         {"", std::nullopt},
                                         {"+1", std::nullopt},
                                         {" 1", std::nullopt},
                                         {"1 ", std::nullopt},
                                         {"1a", std::nullopt},
                                         {"0x10", std::nullopt}}) {
    const std::optional<ProfileId> id = ProfileId::fromText(c.text);
    // Has to stop the test on a mismatch, because the number is dereferenced below whenever an id
    // was parsed.
    ASSERT_EQ(id.has_value(), c.number.has_value()) << c.text;
    if (id) {
      EXPECT_EQ(id->number(), *c.number);
      EXPECT_EQ(id->text(), c.text);
    }
  }
}

}  // namespace
}  // namespace quill
