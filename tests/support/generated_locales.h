#pragma once

#include <glib.h>

#include <string>
#include <vector>

namespace quill::testing {

// The UTF-8 locales of the named sources ("de_DE") for the run: none when the machine has them
// all, else all of them compiled into a directory LOCPATH names, removed at the end of the run.
class GeneratedLocales {
 public:
  explicit GeneratedLocales(std::vector<std::string> sources);
  ~GeneratedLocales();
  GeneratedLocales(const GeneratedLocales&) = delete;
  GeneratedLocales& operator=(const GeneratedLocales&) = delete;

  // Empty when the locales are ready to be set.
  const std::string& failure() const { return failure_; }

 private:
  bool generate(const std::string& source);

  std::string directory_;
  std::string failure_;
};

}  // namespace quill::testing
