#pragma once

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <string>

namespace quill {

// The page's icon and, where the bar has room, its title: what tells tiles apart at a glance.
class PageIdentity : public Gtk::Box {
 public:
  // Below this bar width the title gives its room to the address.
  static constexpr int kTitleBarWidth = 640;

  PageIdentity();

  // `faviconBase64` is a PNG as the page states keep it; empty shows no icon.
  void show(const std::string& faviconBase64, const std::string& title, bool roomForTitle);

  // For tests.
  bool iconShown() const { return icon_.get_visible(); }
  Gtk::Label& title() { return title_; }

 private:
  void showIcon(const std::string& faviconBase64);

  Gtk::Image icon_;
  Gtk::Label title_;
  std::string shownIcon_;
};

}  // namespace quill
