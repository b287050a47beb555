/*
 * Saves a page to disk and shows its source as a numbered listing. A save goes through the
 * engine's archive writer, or reads the main resource and writes its bytes; both end in
 * finishSave, which moves the partial file into place and reports. A capture uses the same read
 * but stores the text under its context and source address, the pair the scheme handler later
 * looks it up by. PageFiles owns the stored sources, while registered contexts and pending reads
 * hold weak references, so either may outlast it. prepareContext must have run on a context before
 * a captured address can load there.
 */
#include "host/page_files.h"

#include <gio/gio.h>
#include <glib/gi18n.h>

#include <algorithm>

#include "base/async/guarded_callback.h"
#include "base/utils/gobject_ptr.h"
#include "base/utils/text.h"

namespace quill {

// Each profile's context sees only the sources its own pages loaded.
struct PageFiles::Sources {
  // The context is only compared, never dereferenced, so an entry does not keep it alive.
  struct Kept {
    const WebKitWebContext* context;
    std::string address;
    std::string source;
  };
  // Oldest first.
  std::deque<Kept> kept;

  // Drops an older entry for the same pair first, so a page captured again counts as newest and
  // never takes two places. The limit spans all contexts: a 17th distinct source pushes out the
  // oldest, whichever profile it came from.
  void keep(const WebKitWebContext* context, std::string address, std::string source) {
    std::erase_if(kept, [&](const Kept& entry) {
      return entry.context == context && entry.address == address;
    });
    kept.push_back({context, std::move(address), std::move(source)});
    while (kept.size() > PageFiles::kKeptSources) kept.pop_front();
  }
  // The pointer is into the deque's entry, so use it before the next keep, which may remove that
  // entry.
  const std::string* find(const WebKitWebContext* context, const std::string& address) const {
    for (const Kept& entry : kept) {
      if (entry.context == context && entry.address == address) return &entry.source;
    }
    return nullptr;
  }
};

namespace {

// A missing or empty type counts as HTML, so such a page is saved as an archive.
bool isHtmlType(const char* mimeType) {
  if (!mimeType || !*mimeType) return true;
  const std::string_view type(mimeType);
  return type == "text/html" || type == "application/xhtml+xml";
}

// One per registered context, freed by the destroy function given at registration. The log is a
// plain pointer and must outlive the context.
struct SchemeUserData {
  std::weak_ptr<PageFiles::Sources> sources;
  const WebKitWebContext* context;
  const HostLog* log;
};

void serveSource(WebKitURISchemeRequest* request, gpointer userData) {
  guardCallback("Showing a page's source", [&] {
    const auto* data = static_cast<SchemeUserData*>(userData);
    const std::string address = webkit_uri_scheme_request_get_uri(request);
    // The lock holds the sources until the page is built. An expired store and a dropped entry
    // both end in the "no longer held" page.
    const std::shared_ptr<PageFiles::Sources> sources = data->sources.lock();
    const std::string* source = sources ? sources->find(data->context, address) : nullptr;
    // A page's address may be megabytes long: the log gets its start.
    data->log->write("Showing %.200s (%s)", address.c_str(), source ? "kept" : "no longer held");
    const std::string page =
        source
            ? PageFiles::sourcePage(address, *source)
            : PageFiles::sourcePage(address, _("The source of this page is no longer held. "
                                               "Press Ctrl+U in the page's own tile to see it."));
    GBytes* bytes = g_bytes_new(page.data(), page.size());
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(page.size())));
    webkit_uri_scheme_response_set_content_type(response.get(), "text/html; charset=utf-8");
    webkit_uri_scheme_request_finish_with_response(request, response.get());
  });
}

// What an asynchronous write or read carries until it ends.
struct PendingSave {
  std::string path;
  std::string partial;
  PageFiles::Saved done;
  const HostLog* log;
};

// Takes ownership of `pending` and calls `done` once; `error` stays the caller's to free.
void finishSave(PendingSave* pending, GError* error) {
  std::unique_ptr<PendingSave> owned(pending);
  GObjectPtr<GFile> partial(g_file_new_for_path(owned->partial.c_str()));
  std::string failure;
  if (error) {
    failure = error->message;
  } else {
    GObjectPtr<GFile> target(g_file_new_for_path(owned->path.c_str()));
    GError* moveError = nullptr;
    // Without G_FILE_COPY_OVERWRITE: a file that came meanwhile stays as it is.
    if (!g_file_move(partial.get(), target.get(), G_FILE_COPY_NOFOLLOW_SYMLINKS, nullptr, nullptr,
                     nullptr, &moveError)) {
      failure = moveError->message;
      g_error_free(moveError);
    }
  }
  // A failed write and a failed move both come here, so neither leaves a partial file behind.
  if (!failure.empty()) {
    g_file_delete(partial.get(), nullptr, nullptr);
    owned->log->write("Saving a page failed: %s", failure.c_str());
  }
  owned->done(failure);
}

void savedArchive(GObject* view, GAsyncResult* result, gpointer data) {
  guardCallback("Saving a page", [&] {
    GError* error = nullptr;
    webkit_web_view_save_to_file_finish(WEBKIT_WEB_VIEW(view), result, &error);
    finishSave(static_cast<PendingSave*>(data), error);
    // Freed only now, since finishSave reads its message.
    if (error) g_error_free(error);
  });
}

void wroteBytes(GObject* file, GAsyncResult* result, gpointer data) {
  guardCallback("Saving a page", [&] {
    GError* error = nullptr;
    g_file_replace_contents_finish(G_FILE(file), result, nullptr, &error);
    finishSave(static_cast<PendingSave*>(data), error);
    if (error) g_error_free(error);
  });
}

// Carries one read for either purpose: with `save` set the bytes go to disk and the other fields
// stay unused, otherwise they are kept as a source.
struct PendingBytes {
  PendingSave* save = nullptr;
  std::weak_ptr<PageFiles::Sources> sources;
  PageFiles::Captured captured;
  const WebKitWebContext* context = nullptr;
  std::string address;
};

void readResource(GObject* resource, GAsyncResult* result, gpointer data) {
  guardCallback("Reading a page's resource", [&] {
    std::unique_ptr<PendingBytes> pending(static_cast<PendingBytes*>(data));
    GError* error = nullptr;
    gsize length = 0;
    guchar* bytes =
        webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(resource), result, &length, &error);
    if (pending->save) {
      if (error) {
        finishSave(pending->save, error);
        g_error_free(error);
        return;
      }
      GObjectPtr<GFile> partial(g_file_new_for_path(pending->save->partial.c_str()));
      // The buffer goes with the write.
      GBytes* contents = g_bytes_new_take(bytes, length);
      g_file_replace_contents_bytes_async(partial.get(), contents, nullptr, FALSE,
                                          G_FILE_CREATE_PRIVATE, nullptr, wroteBytes,
                                          pending->save);
      // The write holds its own reference, so the bytes last until it ends. PendingSave passes on
      // to wroteBytes, while PendingBytes is freed on return.
      g_bytes_unref(contents);
      return;
    }
    std::string address;
    // A failed read or an expired store leaves `address` empty, which tells the caller nothing was
    // kept.
    if (error) {
      g_error_free(error);
    } else if (const std::shared_ptr<PageFiles::Sources> sources = pending->sources.lock()) {
      // Cut by bytes: of a 10 MiB resource the first 8388608 are kept, then the note. A character
      // split by the cut is mended in sourcePage.
      const std::size_t kept = std::min<std::size_t>(length, PageFiles::kMostSourceBytes);
      std::string source(reinterpret_cast<const char*>(bytes), kept);
      if (kept < length)
        source += std::string("\n\n") + _("[The rest of the source is not shown: it is too long.]");
      sources->keep(pending->context, pending->address, std::move(source));
      address = pending->address;
    }
    g_free(bytes);
    pending->captured(address);
  });
}

}  // namespace

PageFiles::PageFiles(const HostLog& log) : log_(log), sources_(std::make_shared<Sources>()) {}

void PageFiles::prepareContext(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(
      context, kSourceScheme, serveSource, new SchemeUserData{sources_, context, &log_},
      [](gpointer data) { delete static_cast<SchemeUserData*>(data); });
  webkit_security_manager_register_uri_scheme_as_display_isolated(
      webkit_web_context_get_security_manager(context), kSourceScheme);
}

// The two early refusals call `done` before this returns; every later outcome arrives through a
// callback.
void PageFiles::save(WebKitWebView* view, const std::string& path, Saved done) {
  WebKitWebResource* resource = view ? webkit_web_view_get_main_resource(view) : nullptr;
  if (!resource) {
    done(_("There is no page in this tile"));
    return;
  }
  if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
    done(_("A file of that name is there already"));
    return;
  }
  // For "a.html" the partial file is "a.html.part", in the same folder, so the final move need not
  // cross file systems.
  auto* pending = new PendingSave{path, path + ".part", std::move(done), &log_};
  WebKitURIResponse* response = webkit_web_resource_get_response(resource);
  const char* mimeType = response ? webkit_uri_response_get_mime_type(response) : nullptr;
  if (isHtmlType(mimeType)) {
    GObjectPtr<GFile> partial(g_file_new_for_path(pending->partial.c_str()));
    webkit_web_view_save_to_file(view, partial.get(), WEBKIT_SAVE_MODE_MHTML, nullptr, savedArchive,
                                 pending);
  } else {
    webkit_web_resource_get_data(resource, nullptr, readResource,
                                 new PendingBytes{pending, {}, {}, nullptr, {}});
  }
}

void PageFiles::captureSource(WebKitWebView* view, Captured done) {
  WebKitWebResource* resource = view ? webkit_web_view_get_main_resource(view) : nullptr;
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  // A source page has no source of its own to capture, so it reports none.
  if (!resource || !uri || g_str_has_prefix(uri, kSourceScheme)) {
    done({});
    return;
  }
  webkit_web_resource_get_data(
      resource, nullptr, readResource,
      new PendingBytes{nullptr, sources_, std::move(done), webkit_web_view_get_context(view),
                       std::string(kSourceScheme) + ":" + uri});
}

// Address and source both come from the page, so both are escaped: markup in them shows as text
// instead of becoming part of this page.
std::string PageFiles::sourcePage(const std::string& address, std::string_view source) {
  std::string page =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'\"><title>";
  page += htmlEscaped(address);
  page +=
      "</title><style>:root{color-scheme:light dark}"
      "body{margin:0}pre{margin:0;padding:8px 0;font:13px/1.45 monospace;white-space:pre-wrap;"
      "counter-reset:line}"
      "pre>span{display:block;padding-left:6.5em;text-indent:-5.5em;counter-increment:line}"
      "pre>span::before{content:counter(line);display:inline-block;width:4.5em;margin-right:1em;"
      "text-align:right;opacity:.55;user-select:none;-webkit-user-select:none}"
      "</style></head><body><pre>";
  // Invalid text shows as replacement characters rather than failing the page.
  gchar* valid = g_utf8_make_valid(source.data(), static_cast<gssize>(source.size()));
  // A view into `valid`, which must not be freed before the loop ends.
  const std::string_view text(valid);
  std::size_t start = 0;
  // `<=` lets empty text through once, giving one empty numbered line.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A final newline ends the last line rather than starting another: "a\nb\n" gives two lines,
    // "a\n\nb" three.
    if (end == text.size() && line.empty() && start > 0) break;
    page += "<span>";
    page += htmlEscaped(line);
    page += "</span>";
    start = end + 1;
  }
  g_free(valid);
  page += "</pre></body></html>";
  return page;
}

}  // namespace quill
