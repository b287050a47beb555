// Entry point of the tests that run in a locale writing numbers with a decimal comma. The
// machine need not have one: it is generated for the run, before GTK sets the locale from the
// environment, together with the Turkish one, whose "i" and "I" are not each other's case. A
// run that cannot make them fails: skipping would hide what it is there to find.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "generated_locales.h"

namespace {

constexpr const char* kLocale = "de_DE.UTF-8";

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  const quill::testing::GeneratedLocales locale({"de_DE", "tr_TR"});
  if (!locale.failure().empty()) {
    std::fprintf(stderr,
                 "Cannot make the %s locale (scripts/install-deps installs what it needs): %s\n",
                 kLocale, locale.failure().c_str());
    return 1;
  }
  // LC_ALL as well: a locale pinned by the environment would otherwise win over LANG.
  g_setenv("LANG", kLocale, TRUE);
  g_setenv("LC_ALL", kLocale, TRUE);
  if (!gtk_init_check()) {
    std::fprintf(stderr, "These tests need a display: run them through scripts/with-display.\n");
    return 1;
  }
  const std::string decimalPoint = std::localeconv()->decimal_point;
  if (decimalPoint != ",") {
    std::fprintf(stderr, "The %s locale did not take effect (decimal point \"%s\", locale %s).\n",
                 kLocale, decimalPoint.c_str(), std::setlocale(LC_NUMERIC, nullptr));
    return 1;
  }
  Gtk::init_gtkmm_internals();
  return RUN_ALL_TESTS();
}
