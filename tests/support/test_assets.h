#pragma once

#include <map>
#include <string>

#include "core/config/packaged_assets.h"

namespace quill::testing {

// A bundle of packaged files made up by the test.
class InMemoryAssets final : public AssetSource {
 public:
  InMemoryAssets() = default;
  explicit InMemoryAssets(std::map<std::string, std::string> files) : files_(std::move(files)) {}
  std::optional<std::string> loadText(std::string_view assetPath) const override {
    auto it = files_.find(std::string(assetPath));
    return it == files_.end() ? std::nullopt : std::optional(it->second);
  }

 private:
  std::map<std::string, std::string> files_;
};

}  // namespace quill::testing
