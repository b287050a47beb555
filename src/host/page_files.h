#pragma once

#include <webkit/webkit.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "host/host_log.h"

namespace quill {

// A page as a file: saved to disk (a web archive of an HTML page, else its own bytes), and its
// source shown from what the engine loaded, never fetched again. The source shows at a
// "view-source:" address each profile's context serves from what this kept.
class PageFiles {
 public:
  using Saved = std::function<void(std::string error)>;
  using Captured = std::function<void(std::string sourceUrl)>;

  static constexpr const char* kSourceScheme = "view-source";
  // A page's source is shown up to this size, the rest cut with a note.
  static constexpr std::size_t kMostSourceBytes = 8 * 1024 * 1024;
  // The sources kept for their tiles; older ones show as no longer held.
  static constexpr std::size_t kKeptSources = 16;

  explicit PageFiles(const HostLog& log);
  PageFiles(const PageFiles&) = delete;
  PageFiles& operator=(const PageFiles&) = delete;

  // Serves the source addresses in the context's pages (a web page cannot show them).
  void prepareContext(WebKitWebContext* context);
  // Writes the page to `path` through a partial file beside it, never over a file there.
  // `done` has the failure, empty when saved.
  void save(WebKitWebView* view, const std::string& path, Saved done);
  // Keeps the source of the page the view loaded; `done` has its address, empty when none.
  void captureSource(WebKitWebView* view, Captured done);

  // The page that shows `source` with line numbers, read-only.
  static std::string sourcePage(const std::string& address, std::string_view source);

  struct Sources;

 private:
  const HostLog& log_;
  std::shared_ptr<Sources> sources_;
};

}  // namespace quill
