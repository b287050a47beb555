#pragma once

#include <gtkmm/filechoosernative.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <memory>

#include "core/page/page_file_dialogs.h"

namespace quill {

// The file choosers as the desktop offers them: GTK's native chooser, which goes through the file
// chooser portal inside a sandbox (or when GDK_DEBUG=portals asks). A failure shows as a message
// over the window.
class DesktopFileDialogs final : public PageFileDialogs {
 public:
  explicit DesktopFileDialogs(Gtk::Window& parent) : parent_(parent) {}
  ~DesktopFileDialogs() override;
  DesktopFileDialogs(const DesktopFileDialogs&) = delete;
  DesktopFileDialogs& operator=(const DesktopFileDialogs&) = delete;

  Task<std::optional<std::string>> chooseSaveFile(std::string folder,
                                                  std::string suggestedName) override;
  Task<std::optional<std::string>> chooseFileToOpen() override;
  // A save chooser under its own title: "Save Page" is the page's, a menu's "Save … As" names
  // what it saves.
  Task<std::optional<std::string>> chooseFileToSave(std::string title, std::string folder,
                                                    std::string suggestedName);
  void showFailure(std::string title, std::string detail) override;

 private:
  Task<std::optional<std::string>> choose(Glib::RefPtr<Gtk::FileChooserNative> chooser);

  Gtk::Window& parent_;
  // One chooser at a time: a second command while one is up opens none.
  Glib::RefPtr<Gtk::FileChooserNative> open_;
  bool choosing_ = false;
  std::unique_ptr<Gtk::MessageDialog> failure_;
};

}  // namespace quill
