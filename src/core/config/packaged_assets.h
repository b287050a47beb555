#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quill {

// Where packaged files such as "config/quill.json" come from. The program reads the bundle
// compiled into it; tests hand in their own files.
class AssetSource {
 public:
  virtual ~AssetSource() = default;
  // The asset's bytes, or nothing when the bundle has no such asset.
  virtual std::optional<std::string> loadText(std::string_view assetPath) const = 0;
};

// The bundle compiled into the binary ("config/settings.json", "config/quill.json",
// "assets/quill-browser.png", the logo rendered from its SVG).
const AssetSource& packagedAssets();

// Resource path of a packaged asset, for toolkits that load resources by path.
std::string packagedAssetResourcePath(std::string_view assetPath);

}  // namespace quill
