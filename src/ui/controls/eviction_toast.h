#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/revealer.h>

#include <functional>
#include <optional>

#include "core/notifications/notification_manager.h"

namespace quill {

// "Tile closed to open new one" with Undo, following the notification manager; it fades and
// slides in and out over 200 ms.
class EvictionToast : public Gtk::Revealer {
 public:
  EvictionToast(NotificationManager& notifications, std::function<void(EvictionState)> onUndo);
  ~EvictionToast() override;
  Gtk::Button& undoButton() { return *undo_; }

 private:
  void syncVisibility();

  NotificationManager& notifications_;
  std::function<void(EvictionState)> onUndo_;
  Observable::ListenerId listener_;
  std::optional<EvictionState> displayed_;
  Gtk::Button* undo_ = nullptr;
};

}  // namespace quill
