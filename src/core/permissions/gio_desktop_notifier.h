#pragma once

#include <gio/gio.h>

#include "core/permissions/desktop_notifier.h"

namespace quill {

// Sends notifications through the application's GNotification, whose default action is
// kActivateAction with the tile id and the page's notification id ("(sx)").
class GioDesktopNotifier final : public DesktopNotifier {
 public:
  static constexpr const char* kActivateAction = "show-web-notification";

  // The application must be registered; it outlives this notifier.
  explicit GioDesktopNotifier(GApplication* application) : application_(application) {}

  void show(const DesktopNotification& notification) override;
  void withdraw(const std::string& id) override;

 private:
  bool canNotify();

  GApplication* application_;
  bool toldNoBus_ = false;
};

}  // namespace quill
