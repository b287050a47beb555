/*
 * Keeps the latest title and hovered link of a page and sends them when a timer ends, so a burst
 * of changes costs at most one event for each text.
 */
#include "host/page_text_reporter.h"
#include "base/channel/webview_events.h"

#include "base/utils/text.h"

namespace quill {

void PageTextReporter::titleChanged(const char* title) {
  title_ = truncatedUtf8(title ? title : "", kMaxPageTextBytes);
  schedule();
}

void PageTextReporter::hoveredLinkChanged(const char* url) {
  hoveredLink_ = truncatedUtf8(url ? url : "", kMaxPageTextBytes);
  schedule();
}

void PageTextReporter::schedule() {
  // A running timer is left alone: restarting it at each change would let a steady stream of
  // changes put off the sending for good.
  if (timer_) return;
  timer_ = loop_.startTimer(kInterval, [this] {
    timer_.reset();
    send();
  });
}

void PageTextReporter::send() {
  // A title that changed and changed back within one interval sends nothing.
  if (title_ != sentTitle_) {
    sentTitle_ = title_;
    send_(TitleChange::kEvent, TitleChange{tileId_, title_}.encode());
  }
  if (hoveredLink_ != sentHoveredLink_) {
    sentHoveredLink_ = hoveredLink_;
    send_(LinkHover::kEvent, LinkHover{tileId_, hoveredLink_}.encode());
  }
}

}  // namespace quill
