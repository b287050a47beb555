/*
 * Passes links and files to one injected opener, and logs when it is unset or answers false.
 */
#include "core/app/external_links.h"

#include <memory>

#include <glib.h>

#include "base/utils/debug_log.h"

namespace quill {

void ExternalLinks::openLink(const std::string& url) {
  if (!open(url)) debugLog("Failed to open link: " + url);
}

void ExternalLinks::openFile(const std::string& path, const std::string& what) {
  // GLib gives no URI for a relative path; that is logged as a failure without calling the opener.
  const std::unique_ptr<gchar, decltype(&g_free)> uri(
      g_filename_to_uri(path.c_str(), nullptr, nullptr), &g_free);
  if (!uri || !open(uri.get())) debugLog("Failed to open the " + what + ": " + path);
}

bool ExternalLinks::open(const std::string& url) const {
  return openUrlExternally_ && openUrlExternally_(url);
}

}  // namespace quill
