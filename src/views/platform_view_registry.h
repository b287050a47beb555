#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <map>
#include <string>

#include "core/channel/message_codec.h"

namespace quill {

// Embedded native views by type: the screens ask for a view with creation parameters (encoded
// with the message codec) and get a widget; the host registers the factories. This is where the
// screens and the host meet besides the channel, so it is a library of its own that neither of
// them owns.
class PlatformViewRegistry {
 public:
  using Factory = std::function<Gtk::Widget*(const Bytes& creationParameters)>;

  void registerFactory(const std::string& viewType, Factory factory);
  // A new managed widget, or nullptr when no factory serves the type.
  Gtk::Widget* create(const std::string& viewType, const Bytes& creationParameters) const;

 private:
  std::map<std::string, Factory> factories_;
};

}  // namespace quill
