#pragma once

#include <webkit/webkit.h>

#include <string>

#include "base/channel/webview_calls.h"
#include "base/utils/gobject_ptr.h"
#include "host/event_sender.h"
#include "host/reader_extraction.h"

namespace quill {

// A tile's reader view: the article of its page drawn in a web view of its own that runs no
// script and loads nothing but the article's images, in the page's place and at its zoom. The
// page stays as it was beneath, and comes back when the reader is left.
class ReaderView {
 public:
  ReaderView(WebKitWebView* page, std::string tileId, EventSender send);
  ~ReaderView();
  ReaderView(const ReaderView&) = delete;
  ReaderView& operator=(const ReaderView&) = delete;

  // While shown, draws the article again in a new look (the app's theme changed).
  void show(const ShowReaderArguments& look);
  void leave();
  bool shown() const { return reader_ != nullptr; }
  WebKitWebView* readerWebView() const { return reader_.get(); }

  // The document the reader shows: the article under a policy that lets only images load.
  static std::string documentOf(const ReaderArticle& article, const ShowReaderArguments& look);

 private:
  void present(const ReaderArticle& article, const ShowReaderArguments& look);
  void report(bool shown, std::string problem);

  WebKitWebView* page_;
  std::string tileId_;
  EventSender send_;
  ReaderExtraction extraction_;
  GObjectPtr<WebKitWebView> reader_;
  // What the reader shows, to draw it again in another look.
  ReaderArticle article_;
  ShowReaderArguments look_;
};

}  // namespace quill
