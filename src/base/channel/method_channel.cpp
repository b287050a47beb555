/*
 * Carries calls between two endpoints as bytes over an event loop. A send goes through deliver,
 * which posts a task; that task finds the peer's handler and starts dispatch, and the encoded
 * reply is posted back as another task. invokeMethod suspends its coroutine until the reply
 * arrives, then turns it into a result or an exception. A State can be shared with calls still
 * waiting for a reply, and it holds the loop by reference, so the loop must outlive it.
 */
#include "base/channel/method_channel.h"

namespace quill {

struct ChannelEndpoint::State {
  State(std::string name, EventLoop& loop) : name(std::move(name)), loop(loop) {}
  std::string name;
  EventLoop& loop;
  Handler handler;
  // Weak because the two ends point at each other: owning pointers would form a cycle and neither
  // State would be freed.
  std::weak_ptr<State> peer;
};

namespace {

using State = ChannelEndpoint::State;

MethodResponse unavailable(const std::string& channel) {
  return MethodFailure{"channel_unavailable", Value("Nothing answers on " + channel), Value()};
}

// Runs the handler and answers with its result, error or not-implemented.
Task<void> dispatch(ChannelEndpoint::Handler handler, Bytes message,
                    std::function<void(const MethodResponse&)> respond) {
  // The coroutine frame holds its own copy of the handler, so clearing or replacing the endpoint's
  // handler during a call does not destroy the one still running.
  MethodResponse response = MethodNotImplemented{};
  try {
    MethodCall call = MethodCodec::decodeMethodCall(message);
    Value result = co_await handler(std::move(call));
    response = MethodSuccess{std::move(result)};
  } catch (const MethodCallError& error) {
    response = MethodFailure{error.code(), error.message(), error.details()};
  } catch (const MethodNotImplementedError&) {
    response = MethodNotImplemented{};
  } catch (const CodecError& error) {
    response = MethodFailure{"bad_message", Value(error.what()), Value()};
  } catch (const std::exception& error) {
    // This clause has to come last: the three types above also derive from std::exception and
    // would otherwise end up here, losing their own replies.
    response = MethodFailure{"error", Value(error.what()), Value()};
  }
  respond(response);
}

void deliver(const std::shared_ptr<State>& sender, Bytes message,
             ChannelEndpoint::ReplyCallback onReply) {
  EventLoop& loop = sender->loop;
  // The reply goes back through the loop as well.
  auto respond = [&loop, onReply = std::move(onReply)](const MethodResponse& response) {
    if (!onReply) return;
    loop.post([onReply, reply = MethodCodec::encodeResponse(response)] { onReply(reply); });
  };
  // Peer and name are copied, so the sender's State may be gone before this runs. The handler is
  // looked up on delivery, so one set after the send but before this turn still gets the message.
  loop.post([peer = sender->peer, name = sender->name, message = std::move(message),
             respond = std::move(respond)]() mutable {
    auto receiver = peer.lock();
    if (!receiver || !receiver->handler) {
      respond(unavailable(name));
      return;
    }
    // Dropped on purpose: the dispatch runs on by itself until it has answered.
    Task<void> running = dispatch(receiver->handler, std::move(message), std::move(respond));
  });
}

}  // namespace

// The base is built before the members, so its text reads code and message before they are moved
// away. Code "a" with message "b" gives "a: b"; a message that is not a string leaves just the
// code.
MethodCallError::MethodCallError(std::string code, Value message, Value details)
    : std::runtime_error(code + (message.isString() ? ": " + message.asString() : std::string())),
      code_(std::move(code)),
      message_(std::move(message)),
      details_(std::move(details)) {}

const std::string& ChannelEndpoint::channelName() const {
  return state_->name;
}

void ChannelEndpoint::setMethodCallHandler(Handler handler) {
  state_->handler = std::move(handler);
}

void ChannelEndpoint::clearMethodCallHandler() {
  state_->handler = nullptr;
}

void ChannelEndpoint::sendMessage(Bytes message, ReplyCallback onReply) {
  deliver(state_, std::move(message), std::move(onReply));
}

void ChannelEndpoint::sendEvent(std::string method, Value arguments) {
  deliver(state_, MethodCodec::encodeMethodCall({std::move(method), std::move(arguments)}),
          nullptr);
}

Task<Value> ChannelEndpoint::invokeMethod(std::string method, Value arguments) {
  struct ReplyAwaiter {
    std::shared_ptr<State> state;
    Bytes message;
    Bytes reply;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
      // Capturing this works because the awaiter is a local of the coroutine, whose frame stays in
      // place while it is suspended.
      deliver(state, std::move(message), [this, handle](Bytes bytes) {
        reply = std::move(bytes);
        handle.resume();
      });
    }
    Bytes await_resume() { return std::move(reply); }
  };
  // Named first: GCC 12 mishandles temporaries with destructors inside a co_await operand.
  Bytes message = MethodCodec::encodeMethodCall(MethodCall{method, std::move(arguments)});
  ReplyAwaiter awaiter{state_, std::move(message), {}};
  const Bytes reply = co_await awaiter;
  MethodResponse response = MethodCodec::decodeResponse(reply);
  if (auto* success = std::get_if<MethodSuccess>(&response)) co_return std::move(success->result);
  if (auto* failure = std::get_if<MethodFailure>(&response))
    throw MethodCallError(failure->code, failure->message, failure->details);
  // This use is why the method name was copied into the call above instead of moved.
  throw MethodNotImplementedError(method);
}

InProcessChannel::InProcessChannel(std::string name, EventLoop& loop)
    : appEnd_(std::make_shared<ChannelEndpoint::State>(name, loop)),
      hostEnd_(std::make_shared<ChannelEndpoint::State>(name, loop)) {
  appEnd_.state_->peer = hostEnd_.state_;
  hostEnd_.state_->peer = appEnd_.state_;
}

InProcessChannel::~InProcessChannel() {
  // A State can outlive the channel while a call awaits its reply. With the handlers gone, a
  // message still queued is answered with "channel_unavailable".
  appEnd_.clearMethodCallHandler();
  hostEnd_.clearMethodCallHandler();
}

}  // namespace quill
