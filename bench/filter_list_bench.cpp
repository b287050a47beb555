// Translates and compiles the real EasyList and EasyPrivacy (Debian's copies) as the browser
// does, and prints rules translated, skipped and the time each step took. Numbers, not pass/fail.
#include <glib.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/utils/files.h"
#include "core/blocking/filter_list_conversion.h"

namespace {

constexpr const char* kListDirectory =
    "/usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/"
    "uBlock0@raymondhill.net/assets/thirdparties/easylist/";

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Result slot for one save. It lives on compile()'s stack and the finish callback writes through a
// pointer to it, which holds because compile() returns only after that callback has quit the loop.
struct Compiling {
  GMainLoop* loop = nullptr;
  WebKitUserContentFilter* filter = nullptr;
  std::string error;
};

// The engine compiles on its own threads; the loop only waits.
WebKitUserContentFilter* compile(WebKitUserContentFilterStore* store, const std::string& id,
                                 const std::string& json, std::string& error) {
  Compiling compiling;
  compiling.loop = g_main_loop_new(nullptr, FALSE);
  // g_bytes_new copies the JSON, so the store reads a buffer independent of the caller's string.
  GBytes* bytes = g_bytes_new(json.data(), json.size());
  webkit_user_content_filter_store_save(
      store, id.c_str(), bytes, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* state = static_cast<Compiling*>(data);
        GError* failure = nullptr;
        state->filter = webkit_user_content_filter_store_save_finish(
            WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &failure);
        if (failure) {
          state->error = failure->message;
          g_error_free(failure);
        }
        g_main_loop_quit(state->loop);
      },
      &compiling);
  // The finish callback is dispatched by this loop, so it cannot quit the loop before it runs, and
  // filter and error are both settled once this returns.
  g_main_loop_run(compiling.loop);
  g_main_loop_unref(compiling.loop);
  g_bytes_unref(bytes);
  error = compiling.error;
  // The caller owns the returned reference and must unref it; on failure it is null and error
  // holds the engine's message.
  return compiling.filter;
}

}  // namespace

int main(int argc, char** argv) {
  // File names are appended with no separator, so a directory given as argument must end in a
  // slash.
  const std::string directory = argc > 1 ? argv[1] : kListDirectory;
  char* storePath = g_dir_make_tmp("quill-filter-bench-XXXXXX", nullptr);
  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(storePath);
  std::printf("| list | lines translated | skipped | parts | rules | convert s | compile s |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  int failures = 0;
  for (const char* name : {"easylist.txt", "easyprivacy.txt"}) {
    std::optional<std::string> text = quill::readFileIfExists(directory + name);
    if (!text) {
      std::fprintf(stderr, "%s%s is missing (install webext-ublock-origin-firefox)\n",
                   directory.c_str(), name);
      return 1;
    }
    const auto convertStart = std::chrono::steady_clock::now();
    quill::ConvertedFilterList list = quill::convertFilterList(*text);
    const double convertSeconds = secondsSince(convertStart);
    std::size_t rules = 0;
    const auto compileStart = std::chrono::steady_clock::now();
    for (std::size_t part = 0; part < list.parts.size(); ++part) {
      // A content rule in WebKit's JSON has three objects, the rule itself, its trigger and its
      // action, so 3,000 opening braces count as 1,000 rules. A brace inside a pattern is counted
      // too, hence the ≈ in the table.
      rules += static_cast<std::size_t>(
                   std::count(list.parts[part].begin(), list.parts[part].end(), '{')) /
               3;
      std::string error;
      // The part number keeps identifiers apart, as in easylist.txt-0 and easylist.txt-1, so a
      // later part does not overwrite an earlier one in the store.
      WebKitUserContentFilter* filter =
          compile(store, std::string(name) + "-" + std::to_string(part), list.parts[part], error);
      if (!filter) {
        std::fprintf(stderr, "%s part %zu did not compile: %s\n", name, part, error.c_str());
        // A failed part costs the run its zero exit status, but the remaining parts are still
        // compiled and timed.
        ++failures;
        continue;
      }
      webkit_user_content_filter_unref(filter);
    }
    std::printf("| %s | %zu | %zu | %zu | ≈%zu | %.2f | %.2f |\n", name, list.translated,
                list.skipped, list.parts.size(), rules, convertSeconds, secondsSince(compileStart));
  }
  g_object_unref(store);
  std::string removeCommand = std::string("rm -rf '") + storePath + "'";
  g_free(storePath);
  return failures == 0 && std::system(removeCommand.c_str()) == 0 ? 0 : 1;
}
