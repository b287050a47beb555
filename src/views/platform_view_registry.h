#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/channel/profile_id.h"

namespace quill {

// What a tile's embedded web content is made from.
struct EmbeddedViewParameters {
  std::string tileId;
  // None: the view is made without loading anything.
  std::optional<std::string> url;
  ProfileId profileId;
  bool operator==(const EmbeddedViewParameters&) const = default;
};

// Embedded native views by type: the screens ask for a view with its parameters and get a
// widget; the host registers the factories. This is where the screens and the host meet besides
// the channel, so it is a library of its own that neither of them owns. Both sides are in one
// process, so the parameters pass as they are.
class PlatformViewRegistry {
 public:
  using Factory = std::function<Gtk::Widget*(const EmbeddedViewParameters& parameters)>;

  void registerFactory(const std::string& viewType, Factory factory);
  // A new managed widget, or nullptr when no factory serves the type.
  Gtk::Widget* create(const std::string& viewType, const EmbeddedViewParameters& parameters) const;

 private:
  std::map<std::string, Factory> factories_;
};

}  // namespace quill
