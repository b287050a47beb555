#pragma once

#include <string>

#include "core/browser/default_browser.h"

namespace quill {

// The desktop's MIME and link-scheme associations (the user's mimeapps.list, through GIO), for
// the program's desktop entry.
class DesktopDefaultBrowser : public DefaultBrowser {
 public:
  static constexpr const char* kDesktopEntryId = "com.larkspire.quillbrowser.desktop";
  // What a browser opens: pages, and http and https links.
  static constexpr const char* kContentTypes[] = {"x-scheme-handler/http", "x-scheme-handler/https",
                                                  "text/html", "application/xhtml+xml"};

  explicit DesktopDefaultBrowser(std::string desktopEntryId = kDesktopEntryId);

  // The default once the desktop opens http and https links with this program.
  Status status() const override;
  void makeDefault() override;

 private:
  std::string desktopEntryId_;
};

}  // namespace quill
