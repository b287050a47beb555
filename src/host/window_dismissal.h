#pragma once

#include <gtkmm/window.h>

#include <functional>

namespace quill {

// Closing the window or pressing Escape in it is the `dismiss` answer (the window stays: the
// answer decides what becomes of it).
void dismissOnCloseOrEscape(Gtk::Window& window, std::function<void()> dismiss);

}  // namespace quill
