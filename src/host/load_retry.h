#pragma once

#include <glib.h>

#include <string>

namespace quill {

// When the engine's network process goes away (killed, crashed), the load under way fails with
// the engine's internal error although nothing is wrong with the page. Such a load is tried once
// more before its failure is shown; a form is never sent twice.
class LoadRetry {
 public:
  // The page's next navigation was decided.
  void navigationDecided(bool formSubmission) { formSubmission_ = formSubmission; }
  // Whether the load of `url` that failed with `error` is to be tried again. The retry's own
  // failure is shown.
  bool retryAfter(const GError* error, const std::string& url);
  // A page arrived: a later failure is a new one.
  void committed() { retried_.clear(); }
  // The address being tried again ("" when none).
  const std::string& retriedUrl() const { return retried_; }

 private:
  bool formSubmission_ = false;
  std::string retried_;
};

// The engine's "internal error", which it reports for a load its network process dropped.
bool isEngineInternalError(const GError* error);

}  // namespace quill
