#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "core/notifications/save_tracker.h"

namespace quill {

// A bar across the window that says which data could not be saved and why, while the saves
// fail; the user may close it until something new fails.
class SaveNoticeBar : public Gtk::Box {
 public:
  explicit SaveNoticeBar(SaveTracker& saves);
  ~SaveNoticeBar() override;
  SaveNoticeBar(const SaveNoticeBar&) = delete;
  SaveNoticeBar& operator=(const SaveNoticeBar&) = delete;

  Gtk::Label& message() { return message_; }
  Gtk::Button& closeButton() { return close_; }

 private:
  void sync();

  SaveTracker& saves_;
  Observable::ListenerId listener_;
  Gtk::Image icon_;
  Gtk::Label message_;
  Gtk::Button close_;
};

}  // namespace quill
