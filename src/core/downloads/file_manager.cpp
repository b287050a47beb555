/*
 * Asks the desktop's file manager over D-Bus to select a file, in two asynchronous steps: get the
 * session bus, then call ShowItems. The path and the fallback travel through both callbacks in one
 * heap-allocated PendingShow. If the bus, the file's URI or the call fails, openFolder() opens the
 * parent directory instead.
 */
#include "core/downloads/file_manager.h"

#include <gio/gio.h>

#include <memory>

#include "base/async/guarded_callback.h"
#include "base/utils/debug_log.h"
#include "base/utils/files.h"
#include "base/utils/gobject_ptr.h"

namespace quill {
namespace {

// g_filename_to_uri gives null on failure, for instance for a relative path; callers see that as
// "". g_free accepts null.
std::string fileUri(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string result = uri ? uri : "";
  g_free(uri);
  return result;
}

// Owned by whichever callback is due next: it is passed as a raw pointer through GLib's user data
// and put back into a unique_ptr on arrival.
struct PendingShow {
  std::string path;
  std::function<bool(const std::string&)> openUri;
};

void openFolder(const PendingShow& show) {
  const std::string folder = fileUri(parentDirectory(show.path));
  if (folder.empty() || !show.openUri || !show.openUri(folder))
    debugLog("[Downloads] Could not show the folder of a download");
}

}  // namespace

void showInFileManager(const std::string& path, std::function<bool(const std::string&)> openUri) {
  // The bus is reached without waiting on the loop: the window never stalls for it.
  g_bus_get(
      G_BUS_TYPE_SESSION, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        guardCallback("Showing a download in the file manager", [&] {
          // Takes ownership first, so that the early return below frees it too.
          std::unique_ptr<PendingShow> show(static_cast<PendingShow*>(data));
          GError* rawError = nullptr;
          GObjectPtr<GDBusConnection> bus(g_bus_get_finish(result, &rawError));
          const GErrorPtr error(rawError);
          const std::string uri = fileUri(show->path);
          if (!bus || uri.empty()) {
            openFolder(*show);
            return;
          }
          // The array ends with null, as the "^as" format requires. g_variant_new copies the
          // strings, so `uri` may go out of scope while the call is pending. The last "s" is the
          // startup id, left empty.
          const gchar* items[] = {uri.c_str(), nullptr};
          g_dbus_connection_call(
              bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
              "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", items, ""),
              nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
              [](GObject* source, GAsyncResult* result, gpointer data) {
                guardCallback("Showing a download in the file manager", [&] {
                  std::unique_ptr<PendingShow> show(static_cast<PendingShow*>(data));
                  GError* rawError = nullptr;
                  GVariant* reply =
                      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &rawError);
                  const GErrorPtr error(rawError);
                  // The reply's content is not used, but it is a reference to give back. It is
                  // null on any error, including no answer within the 5000 ms given above.
                  if (reply) {
                    g_variant_unref(reply);
                    return;
                  }
                  // No file manager on the bus: its folder is the next best thing.
                  openFolder(*show);
                });
              },
              show.release());
        });
      },
      new PendingShow{path, std::move(openUri)});
}

}  // namespace quill
