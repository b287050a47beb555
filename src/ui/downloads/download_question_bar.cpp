/*
 * Puts the download manager's open question for one tile into the tile's prompt bar, and clears
 * the bar when that tile has no question.
 */
#include "ui/downloads/download_question_bar.h"

#include <glib/gi18n.h>

#include "core/downloads/download_text.h"

namespace quill {

DownloadQuestionBar::DownloadQuestionBar(const EventLoop& loop, DownloadManager& downloads,
                                         std::string tileId)
    : TilePromptBar(loop), downloads_(downloads), tileId_(std::move(tileId)) {
  listener_ = downloads_.addListener([this] { sync(); });
  sync();
}

DownloadQuestionBar::~DownloadQuestionBar() {
  downloads_.removeListener(listener_);
}

void DownloadQuestionBar::sync() {
  const DownloadQuestionState* question = downloads_.questionFor(tileId_);
  if (!question) {
    clear();
    return;
  }
  const DownloadQuestionText text = downloadQuestionText(*question);
  // Builds one callback per choice; save is captured by value because the buttons call it after
  // sync has returned.
  auto answer = [this](bool save) { return [this, save] { downloads_.answer(tileId_, save); }; };
  ask(text.title, text.detail, {{_(kRefuse), answer(false)}, {_("Save"), answer(true), true}},
      answer(false), _("nothing is saved"));
}

}  // namespace quill
