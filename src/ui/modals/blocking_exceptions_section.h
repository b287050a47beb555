#pragma once

#include <gtkmm/box.h>

#include <string>
#include <vector>

#include "core/blocking/blocking_allowances.h"
#include "core/config/app_config.h"

namespace quill {

// The settings' list of the sites each profile allowed ads on, each with "Block again".
class BlockingExceptionsSection : public Gtk::Box {
 public:
  BlockingExceptionsSection(BlockingAllowances& allowances, std::vector<ProfileConfig> profiles);
  ~BlockingExceptionsSection() override;

  // For tests: "profile · site" for each row.
  const std::vector<std::string>& rowTexts() const { return rowTexts_; }

 private:
  void rebuild();

  BlockingAllowances& allowances_;
  std::vector<ProfileConfig> profiles_;
  Observable::ListenerId listener_;
  sigc::connection pendingRebuild_;
  std::vector<std::string> rowTexts_;
};

}  // namespace quill
