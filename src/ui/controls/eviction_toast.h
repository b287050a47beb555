#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

#include <functional>
#include <optional>

#include "core/notifications/notification_manager.h"

namespace quill {

// "Closed “Inbox” to make room" with Undo and, where another workspace can take the tile,
// "Move to a new workspace", following the notification manager; it fades and slides in and
// out over 200 ms.
class EvictionToast : public Gtk::Revealer {
 public:
  struct MoveOffer {
    std::function<bool()> possible;
    std::function<void(EvictionState)> move;
  };

  EvictionToast(NotificationManager& notifications, std::function<void(EvictionState)> onUndo,
                MoveOffer moveOffer = {});
  ~EvictionToast() override;
  Gtk::Button& undoButton() { return *undo_; }
  Gtk::Button& moveButton() { return *move_; }
  Gtk::Label& text() { return *text_; }

 private:
  void syncVisibility();

  NotificationManager& notifications_;
  std::function<void(EvictionState)> onUndo_;
  MoveOffer moveOffer_;
  Observable::ListenerId listener_;
  std::optional<EvictionState> displayed_;
  Gtk::Button* undo_ = nullptr;
  Gtk::Button* move_ = nullptr;
  Gtk::Label* text_ = nullptr;
};

}  // namespace quill
