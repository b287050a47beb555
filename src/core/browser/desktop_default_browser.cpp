/*
 * Finds out through GIO which desktop entry handles a content type, and makes this program's entry
 * the handler. Both operations first look up that entry: without it, one answers notInstalled and
 * the other throws.
 */
#include "core/browser/desktop_default_browser.h"

#include <gio/gdesktopappinfo.h>

#include <stdexcept>

#include "base/utils/gobject_ptr.h"

namespace quill {
namespace {

bool isDefaultFor(const char* contentType, const std::string& desktopEntryId) {
  const GObjectPtr<GAppInfo> handler(g_app_info_get_default_for_type(contentType, FALSE));
  // An application may have no id, and comparing a string with a null pointer is undefined, so
  // null is ruled out first.
  const char* id = handler ? g_app_info_get_id(handler.get()) : nullptr;
  return id && desktopEntryId == id;
}

}  // namespace

DesktopDefaultBrowser::DesktopDefaultBrowser(std::string desktopEntryId)
    : desktopEntryId_(std::move(desktopEntryId)) {}

DefaultBrowser::Status DesktopDefaultBrowser::status() const {
  const GObjectPtr<GDesktopAppInfo> entry(g_desktop_app_info_new(desktopEntryId_.c_str()));
  if (!entry) return Status::notInstalled;
  // The link schemes are the first two of kContentTypes; another program holding text/html does
  // not change the answer.
  for (const char* scheme : {kContentTypes[0], kContentTypes[1]}) {
    if (!isDefaultFor(scheme, desktopEntryId_)) return Status::notDefault;
  }
  return Status::isDefault;
}

void DesktopDefaultBrowser::makeDefault() {
  const GObjectPtr<GDesktopAppInfo> entry(g_desktop_app_info_new(desktopEntryId_.c_str()));
  if (!entry)
    throw std::runtime_error("the desktop has no entry " + desktopEntryId_ + ": install Quill");
  // The first failure throws and undoes nothing: if text/html fails, http and https stay set.
  for (const char* type : kContentTypes) {
    GError* raw = nullptr;
    if (!g_app_info_set_as_default_for_type(G_APP_INFO(entry.get()), type, &raw)) {
      const GErrorPtr error(raw);
      throw std::runtime_error("cannot become the default for " + std::string(type) + ": " +
                               (error ? error->message : "unknown error"));
    }
  }
}

}  // namespace quill
