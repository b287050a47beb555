// Entry point of the tests of the interface in German and French, with the program's catalogues
// as the build compiled them. Locales the machine lacks are generated for the run (the web
// processes, in their sandbox, see only the machine's own: scripts/install-deps makes them). A
// run that cannot make them fails: skipping would hide what it is there to find.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/utils/message_catalogue.h"
#include "generated_locales.h"
#include "test_environment.h"

int main(int argc, char** argv) {
  quill::testing::pinTestEnvironment();
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  const quill::testing::GeneratedLocales locales({"de_DE", "fr_FR"});
  if (!locales.failure().empty()) {
    std::fprintf(stderr,
                 "Cannot make the test locales (scripts/install-deps installs what it needs): %s\n",
                 locales.failure().c_str());
    return 1;
  }
  quill::MessageCatalogue::bind(QUILL_BUILD_LOCALE_DIR);
  // GLib decides once for the whole process whether its g_dngettext() and its own texts (sizes)
  // translate: they do when the program's catalogue has the locale's language. The program
  // decides it in the user's locale at start; these tests decide it in German, before GTK's
  // first text in the pinned C locale would decide it the other way.
  g_setenv("LC_ALL", "de_DE.UTF-8", TRUE);
  std::setlocale(LC_ALL, "");
  g_dngettext(GETTEXT_PACKAGE, "%d tile", "%d tiles", 1);
  g_setenv("LC_ALL", "C.UTF-8", TRUE);
  std::setlocale(LC_ALL, "");
  if (!gtk_init_check()) {
    std::fprintf(stderr, "These tests need a display: run them through scripts/with-display.\n");
    return 1;
  }
  Gtk::init_gtkmm_internals();
  return RUN_ALL_TESTS();
}
