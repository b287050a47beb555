/*
 * Runs the bundled Readability scripts against a page and turns their answer into a ReaderArticle.
 * extract() hands the joined text of script() to WebKit, whose callback gets a JSON string back,
 * passes it through articleOf() and calls `done` with an article or an error text. The state the
 * runs share is one cancellable, which stands for the extraction now under way. Script texts are
 * read from the resource bundle on first use and kept.
 */
#include "host/reader_extraction.h"

#include <memory>
#include <stdexcept>

#include "base/async/guarded_callback.h"
#include "base/utils/json.h"

extern "C" GResource* quill_host_get_resource(void);
extern "C" void quill_host_register_resource(void);

namespace quill {
namespace {

constexpr const char* kResourcePrefix = "/com/larkspire/quillbrowser/host/";

std::string resourceText(GResource* bundle, const char* name) {
  GError* rawError = nullptr;
  const std::string path = std::string(kResourcePrefix) + name;
  GBytes* bytes =
      g_resource_lookup_data(bundle, path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &rawError);
  const GErrorPtr error(rawError);
  // Packaged with the binary: a missing script is a broken build.
  if (!bytes) throw std::logic_error("The script " + path + " is not in the host's bundle");
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data, size);
  // The string above holds its own copy, made by size, so the bytes can go.
  g_bytes_unref(bytes);
  return text;
}

// Registered here, once: the host's scripts need no lookup by path from elsewhere. Until then
// the bundle does not exist.
GResource* hostBundle() {
  static GResource* const bundle = [] {
    quill_host_register_resource();
    return quill_host_get_resource();
  }();
  return bundle;
}

}  // namespace

struct ReaderExtraction::Pending {
  Done done;
};

ReaderExtraction::ReaderExtraction() : cancellable_(g_cancellable_new()) {}

ReaderExtraction::~ReaderExtraction() {
  g_cancellable_cancel(cancellable_.get());
}

// The extraction script comes last because an evaluation gives back the value of the last
// statement run. The newlines keep a closing line comment in one script from swallowing the start
// of the next.
const std::string& ReaderExtraction::script() {
  static const std::string text = [] {
    GResource* bundle = hostBundle();
    return resourceText(bundle, "Readability-readerable.js") + "\n" +
           resourceText(bundle, "Readability.js") + "\n" +
           resourceText(bundle, "reader-extract.js");
  }();
  return text;
}

const std::string& ReaderExtraction::probeScript() {
  static const std::string text = [] {
    GResource* bundle = hostBundle();
    return resourceText(bundle, "Readability-readerable.js") + "\n" +
           resourceText(bundle, "reader-probe.js");
  }();
  return text;
}

ReaderArticle ReaderExtraction::articleOf(const std::string& json) {
  const Json answer = parseJsonText(json);
  if (!answer.is_object() || !answer.value("article", false)) return {};
  // A key that is missing or not a string reads as empty: {"article": true, "title": "A",
  // "byline": null} gives an article found, with title "A" and an empty byline and content.
  auto text = [&](const char* key) {
    const auto it = answer.find(key);
    return it != answer.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  return {true, text("title"), text("byline"), text("content")};
}

void ReaderExtraction::extract(WebKitWebView* view, Done done) {
  g_cancellable_cancel(cancellable_.get());
  // A cancelled GCancellable stays cancelled, so the new run needs its own.
  cancellable_.reset(g_cancellable_new());
  auto* pending = new Pending{std::move(done)};
  webkit_web_view_evaluate_javascript(
      view, script().c_str(), static_cast<gssize>(script().size()), kWorldName,
      "quill-reader:///extract.js", cancellable_.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes back the Pending that extract() handed to the call, so it is freed on each return
        // below.
        const std::unique_ptr<Pending> owned(static_cast<Pending*>(data));
        guardCallback("Finding a page's article", [&] {
          GError* rawError = nullptr;
          JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source),
                                                                       result, &rawError);
          const GErrorPtr error(rawError);
          // A cancelled run gives no answer: `done` may point into an owner that is being
          // destroyed, as ReaderView's does.
          if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
          if (!value) {
            owned->done({}, error ? error->message : "no answer");
            return;
          }
          const GObjectPtr<JSCValue> held(value);
          if (!jsc_value_is_string(value)) {
            owned->done({}, "the extraction gave no text");
            return;
          }
          char* text = jsc_value_to_string(value);
          const std::string json = text ? text : "";
          g_free(text);
          try {
            owned->done(articleOf(json), "");
          } catch (const JsonSyntaxError& syntax) {
            owned->done({}, syntax.what());
          }
        });
      },
      pending);
}

}  // namespace quill
