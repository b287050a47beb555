#pragma once

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <functional>
#include <optional>
#include <string>

#include "base/utils/gobject_ptr.h"

namespace quill {

// The desktop's save dialog (the file chooser portal where there is one) for a file the user
// chose to save from a page's menu: the name filled in, the download folder open. One at a
// time: a second request while one is open is answered as cancelled.
class SaveFileChooser {
 public:
  using Chosen = std::function<void(std::optional<std::string> path)>;

  explicit SaveFileChooser(Gtk::Window& parent);
  ~SaveFileChooser();
  SaveFileChooser(const SaveFileChooser&) = delete;
  SaveFileChooser& operator=(const SaveFileChooser&) = delete;

  void choose(const std::string& name, const std::string& directory, Chosen chosen);
  bool open() const { return dialog_ != nullptr; }

 private:
  static void responded(GtkNativeDialog* dialog, gint response, gpointer self);
  void finish(std::optional<std::string> path);

  Gtk::Window& parent_;
  GObjectPtr<GtkFileChooserNative> dialog_;
  Chosen chosen_;
};

}  // namespace quill
