/*
 * Keeps one factory per view type and makes widgets through it; registering a type again replaces
 * its factory, and an unknown type gives nullptr.
 */
#include "views/platform_view_registry.h"

namespace quill {

void PlatformViewRegistry::registerFactory(const std::string& viewType, Factory factory) {
  factories_[viewType] = std::move(factory);
}

Gtk::Widget* PlatformViewRegistry::create(const std::string& viewType,
                                          const EmbeddedViewParameters& parameters) const {
  auto it = factories_.find(viewType);
  return it == factories_.end() ? nullptr : it->second(parameters);
}

}  // namespace quill
