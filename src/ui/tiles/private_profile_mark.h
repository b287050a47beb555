#pragma once

#include <gtkmm/label.h>

#include "core/config/app_config.h"

namespace quill {

// The tile bar's mark of a private profile, so that the user always knows the tile keeps
// nothing; hidden for other profiles. Its tooltip names the profile and its route.
class PrivateProfileMark : public Gtk::Label {
 public:
  PrivateProfileMark();
  // Nothing: the tile's profile is not configured.
  void show(const ProfileConfig* profile);
};

}  // namespace quill
