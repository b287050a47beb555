/*
 * Looks for a DRM render node and, where there is none, sets the toolkit and the web engine to
 * draw on the CPU.
 */
#include "host/gpu_presence.h"

#include <glib.h>

#include <string>
#include <system_error>

namespace quill {

GpuPresence GpuPresence::detect(const std::filesystem::path& deviceDirectory) {
  // No such directory is no GPU.
  std::error_code error;
  // A directory that cannot be opened yields an empty range through `error`, not an exception.
  for (const auto& entry : std::filesystem::directory_iterator(deviceDirectory, error)) {
    if (entry.path().filename().string().starts_with("renderD")) return GpuPresence(true);
  }
  return GpuPresence(false);
}

void GpuPresence::chooseToolkitRenderer() const {
  if (!present_) g_setenv("GSK_RENDERER", "cairo", FALSE);
}

void GpuPresence::chooseEngineRendering(BrowserWebViewManager& manager) const {
  if (!present_) manager.setHardwareAcceleration(WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace quill
