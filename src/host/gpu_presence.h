#pragma once

#include <filesystem>

#include "host/browser_webview_manager.h"

namespace quill {

// Whether the machine has a GPU to draw with. Without a render node, GL is emulated in
// software: WebKit's accelerated compositing and GTK's GL renderer then cost far more time and
// memory than drawing with the CPU directly.
class GpuPresence {
 public:
  static GpuPresence detect(const std::filesystem::path& deviceDirectory = "/dev/dri");

  bool present() const { return present_; }
  // Before GTK starts; a renderer the user chose stays.
  void chooseToolkitRenderer() const;
  void chooseEngineRendering(BrowserWebViewManager& manager) const;

 private:
  explicit GpuPresence(bool present) : present_(present) {}

  bool present_;
};

}  // namespace quill
