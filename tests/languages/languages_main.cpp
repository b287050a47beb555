// Entry point of the tests of the interface in German and French, with the program's catalogues
// as the build compiled them. Locales the machine lacks are generated for the run (the web
// processes, in their sandbox, see only the machine's own: scripts/install-deps makes them). A
// run that cannot make them fails: skipping would hide what it is there to find.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>

#include <locale.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "base/utils/message_catalogue.h"
#include "test_environment.h"

namespace {

constexpr const char* kGenerated[] = {"de_DE", "fr_FR"};

bool machineHas(const char* locale) {
  const locale_t found = newlocale(LC_ALL_MASK, locale, static_cast<locale_t>(0));
  if (found) freelocale(found);
  return found != static_cast<locale_t>(0);
}

// A directory of the compiled UTF-8 locales of kGenerated, removed at the end of the run; none
// when the machine has them all.
class GeneratedLocales {
 public:
  GeneratedLocales() {
    if (std::all_of(std::begin(kGenerated), std::end(kGenerated), [](const char* source) {
          return machineHas((std::string(source) + ".UTF-8").c_str());
        }))
      return;
    GError* error = nullptr;
    gchar* directory = g_dir_make_tmp("quill-languages-XXXXXX", &error);
    if (!directory) {
      failure_ = std::string("no temporary directory: ") + error->message;
      g_error_free(error);
      return;
    }
    directory_ = directory;
    g_free(directory);
    for (const char* source : kGenerated) {
      if (!generate(source)) return;
    }
    g_setenv("LOCPATH", directory_.c_str(), TRUE);
  }
  ~GeneratedLocales() {
    std::error_code ignored;
    if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
  }
  GeneratedLocales(const GeneratedLocales&) = delete;
  GeneratedLocales& operator=(const GeneratedLocales&) = delete;

  // Empty when the locales are ready to be set.
  const std::string& failure() const { return failure_; }

 private:
  bool generate(const std::string& source) {
    const std::string target = directory_ + "/" + source + ".UTF-8";
    const gchar* arguments[] = {"localedef", "-i",           source.c_str(), "-f",
                                "UTF-8",     target.c_str(), nullptr};
    GError* error = nullptr;
    gchar* output = nullptr;
    gint status = 0;
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(arguments), nullptr, G_SPAWN_SEARCH_PATH,
                      nullptr, nullptr, nullptr, &output, &status, &error)) {
      failure_ = std::string("localedef did not run: ") + error->message;
      g_error_free(error);
      return false;
    }
    const std::unique_ptr<gchar, decltype(&g_free)> owned(output, &g_free);
    if (!g_spawn_check_wait_status(status, &error)) {
      failure_ =
          "localedef -i " + source + " failed (" + error->message + "): " + (output ? output : "");
      g_error_free(error);
      return false;
    }
    return true;
  }

  std::string directory_;
  std::string failure_;
};

}  // namespace

int main(int argc, char** argv) {
  quill::testing::pinTestEnvironment();
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  const GeneratedLocales locales;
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
