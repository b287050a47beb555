#pragma once

#include <glib-object.h>

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

namespace quill {

// Logs the exception being handled as "<whatItDoes> failed: <reason>". Never throws.
void logCallbackFailure(std::string_view whatItDoes) noexcept;

// Runs the body of a callback that C code calls (GLib, GTK, WebKit). An exception must not
// unwind through C frames, which ends the program at best: it is logged, and the callback
// returns to its caller.
template <typename Body>
void guardCallback(std::string_view whatItDoes, Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
    logCallbackFailure(whatItDoes);
  }
}

// The same for a callback that answers its caller: `fallback` is the answer when it failed.
template <typename Result, typename Body>
Result guardCallback(std::string_view whatItDoes, Result fallback, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    logCallbackFailure(whatItDoes);
    return fallback;
  }
}

// A description known at compile time, so that a guarded callback is still a plain function.
template <std::size_t N>
struct CallbackDescription {
  constexpr CallbackDescription(const char (&text)[N]) { std::copy_n(text, N, value); }
  char value[N];
};

namespace detail {

template <CallbackDescription whatItDoes, auto callback, typename Signature, auto... fallback>
struct GuardedCallback;

template <CallbackDescription whatItDoes, auto callback, typename Result, typename... Arguments,
          auto... fallback>
struct GuardedCallback<whatItDoes, callback, Result (*)(Arguments...), fallback...> {
  static Result call(Arguments... arguments) noexcept {
    if constexpr (std::is_void_v<Result>) {
      guardCallback(whatItDoes.value, [&] { callback(arguments...); });
    } else {
      static_assert(sizeof...(fallback) <= 1, "one fallback at most");
      return guardCallback(whatItDoes.value, Result{fallback...},
                           [&] { return callback(arguments...); });
    }
  }
};

}  // namespace detail

// `callback` (a function) as a C function that runs it under guardCallback. One that answers
// gives `fallback` when it failed, by default its zero value: "not handled", no object.
template <CallbackDescription whatItDoes, auto callback, auto... fallback>
inline constexpr auto guardedCallback =
    &detail::GuardedCallback<whatItDoes, callback, decltype(callback), fallback...>::call;

// g_signal_connect with the handler guarded.
template <CallbackDescription whatItDoes, auto handler, auto... fallback>
gulong connectGuarded(gpointer instance, const char* detailedSignal, gpointer data) {
  return g_signal_connect_data(
      instance, detailedSignal,
      reinterpret_cast<GCallback>(guardedCallback<whatItDoes, handler, fallback...>), data, nullptr,
      static_cast<GConnectFlags>(0));
}

}  // namespace quill
