/*
 * Serves packaged files from the GResource bundle linked into the program. An asset path gets the
 * bundle's prefix, is looked up, and its bytes are copied into a string.
 */
#include "core/config/packaged_assets.h"

#include <gio/gio.h>

extern "C" GResource* quill_get_resource(void);

namespace quill {
namespace {

class CompiledAssets final : public AssetSource {
 public:
  std::optional<std::string> loadText(std::string_view assetPath) const override {
    const std::string resourcePath = packagedAssetResourcePath(assetPath);
    GBytes* bytes = g_resource_lookup_data(quill_get_resource(), resourcePath.c_str(),
                                           G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!bytes) return std::nullopt;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // An empty asset may have a null data pointer, which a string must not be built from. The copy
    // is made before the bytes are released.
    std::string text(data ? data : "", size);
    g_bytes_unref(bytes);
    return text;
  }
};

}  // namespace

const AssetSource& packagedAssets() {
  // Built on the first call and shared by later ones.
  static const CompiledAssets assets;
  return assets;
}

std::string packagedAssetResourcePath(std::string_view assetPath) {
  return "/com/larkspire/quillbrowser/" + std::string(assetPath);
}

}  // namespace quill
