#pragma once

#include <gtkmm/button.h>

#include <functional>
#include <string>

namespace quill {

// The reader control in a tile's bar: there while the page looks like an article, marked while
// the tile shows its reader view (a click returns to the page), and showing why the page could
// not be read after a try that failed.
class ReaderButton : public Gtk::Button {
 public:
  explicit ReaderButton(std::function<void()> toggle);

  void show(bool readerShown, bool available, const std::string& problem);
};

}  // namespace quill
