#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <map>
#include <string>

#include "core/channel/message_codec.h"

namespace quill {

// Embedded native views by type: the screens ask for a view with creation parameters (encoded
// with the message codec) and get a widget; the host registers the factories.
class PlatformViewRegistry {
 public:
  using Factory = std::function<Gtk::Widget*(const Bytes& creationParameters)>;

  void registerFactory(const std::string& viewType, Factory factory) {
    factories_[viewType] = std::move(factory);
  }
  // A new managed widget, or nullptr when no factory serves the type.
  Gtk::Widget* create(const std::string& viewType, const Bytes& creationParameters) const {
    auto it = factories_.find(viewType);
    return it == factories_.end() ? nullptr : it->second(creationParameters);
  }

 private:
  std::map<std::string, Factory> factories_;
};

}  // namespace quill
