#pragma once

#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

#include "core/notifications/refused_openings_notice.h"

namespace quill {

// How many pages from another program were not opened, following the notice; it slides in
// and out over 200 ms.
class RefusedOpeningsToast : public Gtk::Revealer {
 public:
  explicit RefusedOpeningsToast(RefusedOpeningsNotice& notice);
  ~RefusedOpeningsToast() override;
  const Gtk::Label& label() const { return *label_; }

 private:
  void sync();

  RefusedOpeningsNotice& notice_;
  Observable::ListenerId listener_;
  Gtk::Label* label_ = nullptr;
};

}  // namespace quill
