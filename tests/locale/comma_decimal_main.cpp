// Entry point of the tests that run in a locale writing numbers with a decimal comma. The
// machine need not have one: it is generated for the run, before GTK sets the locale from the
// environment, together with the Turkish one, whose "i" and "I" are not each other's case. A
// run that cannot make them fails: skipping would hide what it is there to find.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr const char* kLocale = "de_DE.UTF-8";
constexpr const char* kGenerated[] = {"de_DE", "tr_TR"};

// A directory of compiled locales (the UTF-8 ones of kGenerated), removed at the end of the run.
class GeneratedLocale {
 public:
  GeneratedLocale() {
    GError* error = nullptr;
    gchar* directory = g_dir_make_tmp("quill-locale-XXXXXX", &error);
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
    // LC_ALL as well: a locale pinned by the environment would otherwise win over LANG.
    g_setenv("LANG", kLocale, TRUE);
    g_setenv("LC_ALL", kLocale, TRUE);
  }
  ~GeneratedLocale() {
    std::error_code ignored;
    if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
  }
  GeneratedLocale(const GeneratedLocale&) = delete;
  GeneratedLocale& operator=(const GeneratedLocale&) = delete;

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
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  const GeneratedLocale locale;
  if (!locale.failure().empty()) {
    std::fprintf(stderr,
                 "Cannot make the %s locale (scripts/install-deps installs what it needs): %s\n",
                 kLocale, locale.failure().c_str());
    return 1;
  }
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
