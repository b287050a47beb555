#pragma once

#include <clocale>
#include <cstdlib>

namespace quill::testing {

// The locale for one test, and the test's pinned C.UTF-8 back after it.
class InLanguage {
 public:
  InLanguage(const char* locale, const char* languageList) {
    setenv("LC_ALL", locale, 1);
    if (languageList)
      setenv("LANGUAGE", languageList, 1);
    else
      unsetenv("LANGUAGE");
    taken_ = std::setlocale(LC_ALL, "") != nullptr;
  }
  ~InLanguage() {
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("LANGUAGE");
    std::setlocale(LC_ALL, "");
  }
  InLanguage(const InLanguage&) = delete;
  InLanguage& operator=(const InLanguage&) = delete;

  bool taken() const { return taken_; }

 private:
  bool taken_ = false;
};

}  // namespace quill::testing
