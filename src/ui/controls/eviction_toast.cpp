/*
 * Shows the current eviction at the bottom edge and offers to take it back or to move the tile.
 * syncVisibility() copies the manager's state into displayed_ and reveals the toast, or starts
 * hiding it when there is none. The buttons act on that copy, not on the manager, which is why it
 * lasts until the slide out has ended. Both dismiss the notice first and run their callback
 * afterwards.
 */
#include "ui/controls/eviction_toast.h"

#include <glib/gi18n.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "core/notifications/eviction_notice_text.h"

namespace quill {

EvictionToast::EvictionToast(NotificationManager& notifications,
                             std::function<void(EvictionState)> onUndo, MoveOffer moveOffer)
    : notifications_(notifications), onUndo_(std::move(onUndo)), moveOffer_(std::move(moveOffer)) {
  set_transition_type(Gtk::RevealerTransitionType::SLIDE_UP);
  set_transition_duration(200);
  set_halign(Gtk::Align::CENTER);
  set_valign(Gtk::Align::END);
  set_margin_bottom(24);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
  box->add_css_class("quill-toast");
  text_ = Gtk::make_managed<Gtk::Label>();
  box->append(*text_);
  auto* undo = undo_ = Gtk::make_managed<Gtk::Button>(_("Undo"));
  undo->add_css_class("undo");
  undo->set_cursor("pointer");
  undo->signal_clicked().connect([this] {
    if (!displayed_) return;
    // A local copy, because dismissing can lead back into syncVisibility() and change displayed_
    // before the callback gets its state.
    const EvictionState state = *displayed_;
    notifications_.dismiss();
    onUndo_(state);
  });
  move_ = Gtk::make_managed<Gtk::Button>(_("Move to a new workspace"));
  move_->add_css_class("undo");
  move_->set_cursor("pointer");
  move_->signal_clicked().connect([this] {
    if (!displayed_ || !moveOffer_.move) return;
    const EvictionState state = *displayed_;
    notifications_.dismiss();
    moveOffer_.move(state);
  });
  auto* close = Gtk::make_managed<Gtk::Button>();
  close->set_icon_name("window-close-symbolic");
  close->set_has_frame(false);
  close->set_cursor("pointer");
  close->signal_clicked().connect([this] { notifications_.dismiss(); });
  box->append(*undo);
  box->append(*move_);
  box->append(*close);
  set_child(*box);
  // child_revealed turns false only when the slide out has finished, so a click during the slide
  // still finds its state. The second test keeps displayed_ when the toast has meanwhile been told
  // to show again.
  property_child_revealed().signal_changed().connect([this] {
    if (!get_child_revealed() && !get_reveal_child()) displayed_.reset();
  });
  listener_ = notifications_.addListener([this] { syncVisibility(); });
  syncVisibility();
}

EvictionToast::~EvictionToast() {
  notifications_.removeListener(listener_);
}

void EvictionToast::syncVisibility() {
  if (const auto& state = notifications_.evictionState()) {
    displayed_ = *state;
    text_->set_text(evictionNoticeText(state->evicted));
    // Asked once per notification, not at the click. With the default empty MoveOffer there is no
    // function to ask, and the button stays hidden.
    move_->set_visible(moveOffer_.possible && moveOffer_.possible());
    set_reveal_child(true);
  } else {
    set_reveal_child(false);
  }
}

}  // namespace quill
