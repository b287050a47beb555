/*
 * Shows a toast at the bottom edge for as long as the notice holds a closed workspace. The notice
 * decides what is seen: neither button hides the toast itself, they only call the undo callback or
 * dismiss(), and sync() reads the notice again whenever it calls its listeners.
 */
#include "ui/controls/closed_workspace_toast.h"

#include <glib/gi18n.h>
#include <gtkmm/box.h>

#include "base/utils/text.h"
#include "base/utils/text_with.h"

namespace quill {
namespace {

constexpr std::size_t kMaxNamedCodePoints = 40;

std::string noticeText(const ClosedWorkspace& closed) {
  const std::size_t count = closed.tiles.size();
  const std::string name = displayableText(closed.label, kMaxNamedCodePoints);
  // No tiles gets its own sentence, since the plural form would read "its 0 tiles". With 1 tile
  // English takes the form without a number, with 3 it gives "and its 3 tiles"; other languages
  // choose by their own plural rules.
  if (count == 0) return textWith(_("Closed workspace \u201c%s\u201d"), name);
  const int tiles = static_cast<int>(count);
  return textWith(g_dngettext(GETTEXT_PACKAGE, "Closed workspace \u201c%s\u201d and its tile",
                              "Closed workspace \u201c%s\u201d and its %d tiles", tiles),
                  name, tiles);
}

}  // namespace

ClosedWorkspaceToast::ClosedWorkspaceToast(ClosedWorkspaceNotice& notice,
                                           std::function<void()> onUndo)
    : notice_(notice), onUndo_(std::move(onUndo)) {
  set_transition_type(Gtk::RevealerTransitionType::SLIDE_UP);
  set_transition_duration(200);
  set_halign(Gtk::Align::CENTER);
  set_valign(Gtk::Align::END);
  // EvictionToast keeps 24 from the same edge, so within one parent this toast's bottom edge sits
  // 48 higher.
  set_margin_bottom(72);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
  box->add_css_class("quill-toast");
  box->append(text_);
  undo_.add_css_class("undo");
  undo_.set_cursor("pointer");
  undo_.signal_clicked().connect([this] {
    if (notice_.closed() && onUndo_) onUndo_();
  });
  box->append(undo_);
  auto* close = Gtk::make_managed<Gtk::Button>();
  close->set_icon_name("window-close-symbolic");
  close->set_has_frame(false);
  close->set_cursor("pointer");
  close->signal_clicked().connect([this] { notice_.dismiss(); });
  box->append(*close);
  set_child(*box);
  listener_ = notice_.addListener([this] { sync(); });
  sync();
}

ClosedWorkspaceToast::~ClosedWorkspaceToast() {
  // The listener captures this, so it must go before the toast does; the notice therefore has to
  // outlive the toast.
  notice_.removeListener(listener_);
}

void ClosedWorkspaceToast::sync() {
  if (const auto& closed = notice_.closed()) {
    text_.set_text(noticeText(*closed));
    set_reveal_child(true);
  } else {
    // The label keeps its text, so the sentence stays readable during the 200 ms slide out.
    set_reveal_child(false);
  }
}

}  // namespace quill
