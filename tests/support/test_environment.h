#pragma once

#include <clocale>
#include <cstdlib>

namespace quill::testing {

// What a result must not depend on: the machine's language and number format, its time zone,
// the desktop's stored settings and input method. Set before anything reads them (GTK's
// initialisation, the first setlocale); programs the tests start inherit it.
inline void pinTestEnvironment() {
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("LANGUAGE");
  setenv("TZ", "UTC", 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
  std::setlocale(LC_ALL, "");
}

}  // namespace quill::testing
