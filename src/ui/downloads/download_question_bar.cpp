#include "ui/downloads/download_question_bar.h"

#include <gtkmm/image.h>

#include "core/downloads/download_text.h"

namespace quill {

DownloadQuestionBar::DownloadQuestionBar(DownloadManager& downloads, std::string tileId)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 8), downloads_(downloads), tileId_(std::move(tileId)) {
  add_css_class("quill-tile-prompt");
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("folder-download-symbolic");
  icon->set_valign(Gtk::Align::CENTER);
  append(*icon);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
  texts->set_hexpand(true);
  texts->set_valign(Gtk::Align::CENTER);
  for (Gtk::Label* label : {&title_, &detail_}) {
    label->set_xalign(0);
    label->set_wrap(true);
    label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    texts->append(*label);
  }
  detail_.add_css_class("quill-muted");
  append(*texts);
  for (Gtk::Button* button : {&refuse_, &save_}) {
    button->set_valign(Gtk::Align::CENTER);
    append(*button);
  }
  save_.add_css_class("suggested-action");
  save_.signal_clicked().connect([this] { downloads_.answer(tileId_, true); });
  refuse_.signal_clicked().connect([this] { downloads_.answer(tileId_, false); });
  listener_ = downloads_.addListener([this] { sync(); });
  sync();
}

DownloadQuestionBar::~DownloadQuestionBar() {
  downloads_.removeListener(listener_);
}

void DownloadQuestionBar::sync() {
  const DownloadQuestionState* question = downloads_.questionFor(tileId_);
  set_visible(question != nullptr);
  if (!question) return;
  const DownloadQuestionText text = downloadQuestionText(*question);
  if (title_.get_text().raw() != text.title) title_.set_text(text.title);
  if (detail_.get_text().raw() != text.detail) detail_.set_text(text.detail);
}

}  // namespace quill
