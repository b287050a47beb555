#pragma once

#include <functional>
#include <string>

namespace quill {

// Shows the file selected in the desktop's file manager (org.freedesktop.FileManager1 on the
// session bus); where there is none, opens its folder with `openUri` instead.
void showInFileManager(const std::string& path, std::function<bool(const std::string&)> openUri);

}  // namespace quill
