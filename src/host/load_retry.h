#pragma once

#include <glib.h>

#include <string>

namespace quill {

// When the engine's network process goes away (killed, crashed), the load under way fails with
// the engine's internal error although nothing is wrong with the page. Such a load is tried once
// more before its failure is shown, as the same kind of navigation; a form is never sent twice,
// and a step back or forward is not retried, as a new load of its address would cut the forward
// list.
class LoadRetry {
 public:
  enum class Navigation { other, formSubmission, backForward, reload };

  // The page's next navigation was decided.
  void navigationDecided(Navigation navigation) { navigation_ = navigation; }
  // Whether the load of `url` that failed with `error` is to be tried again. The retry's own
  // failure is shown.
  bool retryAfter(const GError* error, const std::string& url);
  // The load to try again was a reload, and is retried as one.
  bool retryIsReload() const { return navigation_ == Navigation::reload; }
  // A page arrived: a later failure is a new one.
  void committed() { retried_.clear(); }
  // The address being tried again ("" when none).
  const std::string& retriedUrl() const { return retried_; }

 private:
  Navigation navigation_ = Navigation::other;
  std::string retried_;
};

// The engine's "internal error", which it reports for a load its network process dropped.
bool isEngineInternalError(const GError* error);

}  // namespace quill
