// Does one thing with the desktop's link associations, as a program started in the test's home
// sees them: GIO reads the user's directories once in a process, so a test process that has
// had other homes before would see those. Prints what it found, or why it could not.
//
//   status        prints notInstalled, notDefault or isDefault
//   make-default  makes this program's entry the default browser
//   open URL      opens URL with the desktop's default browser
#include <gio/gio.h>

#include <cstdio>
#include <exception>
#include <string>

#include "core/browser/desktop_default_browser.h"

namespace {

const char* nameOf(quill::DefaultBrowser::Status status) {
  switch (status) {
    case quill::DefaultBrowser::Status::notInstalled:
      return "notInstalled";
    case quill::DefaultBrowser::Status::notDefault:
      return "notDefault";
    case quill::DefaultBrowser::Status::isDefault:
      return "isDefault";
  }
  return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    quill::DesktopDefaultBrowser desktop;
    if (command == "status" && argc == 2) {
      std::printf("%s\n", nameOf(desktop.status()));
      return 0;
    }
    if (command == "make-default" && argc == 2) {
      desktop.makeDefault();
      return 0;
    }
    if (command == "open" && argc == 3) {
      GError* error = nullptr;
      if (g_app_info_launch_default_for_uri(argv[2], nullptr, &error)) return 0;
      std::fprintf(stderr, "cannot open %s: %s\n", argv[2], error ? error->message : "unknown");
      g_clear_error(&error);
      return 1;
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 1;
  }
  std::fprintf(stderr, "usage: %s status | make-default | open URL\n", argv[0]);
  return 2;
}
