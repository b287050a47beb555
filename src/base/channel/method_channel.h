#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/async/event_loop.h"
#include "base/async/task.h"
#include "base/channel/method_codec.h"

namespace quill {

// An error reply. Handlers throw it to answer with an error; callers receive it when the other
// end answered with one.
class MethodCallError : public std::runtime_error {
 public:
  MethodCallError(std::string code, Value message = Value(), Value details = Value());
  const std::string& code() const { return code_; }
  const Value& message() const { return message_; }
  const Value& details() const { return details_; }

 private:
  std::string code_;
  Value message_;
  Value details_;
};

// The other end does not implement the method (handlers throw it to answer so).
class MethodNotImplementedError : public std::runtime_error {
 public:
  explicit MethodNotImplementedError(const std::string& method)
      : std::runtime_error("method not implemented: " + method) {}
};

// One end of a two-way method channel. Everything that crosses it is encoded to bytes and
// delivered on a later turn of the loop, never inside the sending call.
class ChannelEndpoint {
 public:
  using Handler = std::function<Task<Value>(MethodCall call)>;
  using ReplyCallback = std::function<void(Bytes reply)>;

  const std::string& channelName() const;

  // Replaces any earlier handler. Calls arriving while no handler is set fail for the caller
  // with "channel_unavailable".
  void setMethodCallHandler(Handler handler);
  void clearMethodCallHandler();

  // Completes with the other end's result; throws MethodCallError for an error reply (or when
  // nobody answers), MethodNotImplementedError, or CodecError for a malformed reply.
  Task<Value> invokeMethod(std::string method, Value arguments);
  // A call whose reply nobody reads (the host's events).
  void sendEvent(std::string method, Value arguments);
  // Raw bytes, for peers that encode themselves (and tests that send malformed input).
  void sendMessage(Bytes message, ReplyCallback onReply);

  struct State;  // opaque: shared with the peer and with messages in flight

 private:
  friend class InProcessChannel;
  explicit ChannelEndpoint(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// Two endpoints joined through the event loop, in one process. The host end could move to
// another process without either side noticing.
class InProcessChannel {
 public:
  InProcessChannel(std::string name, EventLoop& loop);
  ~InProcessChannel();
  InProcessChannel(const InProcessChannel&) = delete;
  InProcessChannel& operator=(const InProcessChannel&) = delete;

  ChannelEndpoint& appEnd() { return appEnd_; }
  ChannelEndpoint& hostEnd() { return hostEnd_; }

 private:
  ChannelEndpoint appEnd_;
  ChannelEndpoint hostEnd_;
};

}  // namespace quill
