/*
 * Makes sure the locales a test run needs can be set, compiling them with localedef when the
 * machine lacks one. The constructor does all the work and leaves a message in `failure_` if a
 * step fails. LOCPATH is set only after every source has compiled.
 */
#include "generated_locales.h"

#include <locale.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace quill::testing {
namespace {

// Loads the locale without making it current, so the check leaves the process's own locale alone.
bool machineHas(const std::string& locale) {
  const locale_t found = newlocale(LC_ALL_MASK, locale.c_str(), static_cast<locale_t>(0));
  if (found) freelocale(found);
  return found != static_cast<locale_t>(0);
}

}  // namespace

GeneratedLocales::GeneratedLocales(std::vector<std::string> sources) {
  // One missing locale means all are compiled, because glibc passes over the system's locale
  // archive once LOCPATH is set.
  if (std::all_of(sources.begin(), sources.end(),
                  [](const std::string& source) { return machineHas(source + ".UTF-8"); }))
    return;
  GError* error = nullptr;
  gchar* directory = g_dir_make_tmp("quill-locales-XXXXXX", &error);
  if (!directory) {
    failure_ = std::string("no temporary directory: ") + error->message;
    g_error_free(error);
    return;
  }
  // Stored before anything is compiled, so the destructor also removes a half-filled directory.
  directory_ = directory;
  g_free(directory);
  for (const std::string& source : sources) {
    if (!generate(source)) return;
  }
  g_setenv("LOCPATH", directory_.c_str(), TRUE);
}

GeneratedLocales::~GeneratedLocales() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
}

bool GeneratedLocales::generate(const std::string& source) {
  // The slash in the path makes localedef write a directory there, such as de_DE.UTF-8, instead of
  // adding to the system archive.
  const std::string target = directory_ + "/" + source + ".UTF-8";
  const gchar* arguments[] = {"localedef", "-i",           source.c_str(), "-f",
                              "UTF-8",     target.c_str(), nullptr};
  GError* error = nullptr;
  gchar* output = nullptr;
  gint status = 0;
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(arguments), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                    nullptr, nullptr, &output, &status, &error)) {
    failure_ = std::string("localedef did not run: ") + error->message;
    g_error_free(error);
    return false;
  }
  const std::unique_ptr<gchar, decltype(&g_free)> owned(output, &g_free);
  // A successful spawn only means that localedef ran; its exit status is judged here, and its
  // error output goes into the message.
  if (!g_spawn_check_wait_status(status, &error)) {
    failure_ =
        "localedef -i " + source + " failed (" + error->message + "): " + (output ? output : "");
    g_error_free(error);
    return false;
  }
  return true;
}

}  // namespace quill::testing
