#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <string>

#include "base/utils/gobject_ptr.h"

namespace quill {

// The article of a page, as the reader view shows it: inert HTML (no scripts, frames, forms,
// event handlers or script addresses), or none when the page does not read as an article.
struct ReaderArticle {
  bool found = false;
  std::string title;
  std::string byline;
  std::string content;
};

// Finds the article of a view's page with the vendored Readability library, run in an isolated
// script world of its own: the page's scripts can neither reach the library nor change what it
// returns through the globals it uses. One extraction at a time; a new one, or this going, ends
// the one before without its answer.
class ReaderExtraction {
 public:
  static constexpr const char* kWorldName = "quill-reader";
  using Done = std::function<void(ReaderArticle article, std::string error)>;

  ReaderExtraction();
  ~ReaderExtraction();
  ReaderExtraction(const ReaderExtraction&) = delete;
  ReaderExtraction& operator=(const ReaderExtraction&) = delete;

  void extract(WebKitWebView* view, Done done);
  // Reads the answer the extraction script gave; an error for anything else.
  static ReaderArticle articleOf(const std::string& json);
  // Readability's quick check and the call of it, answering true or false.
  static const std::string& probeScript();

 private:
  struct Pending;
  static const std::string& script();

  GObjectPtr<GCancellable> cancellable_;
};

}  // namespace quill
