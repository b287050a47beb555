/*
 * Follows the focus of one address field at a time; changed_ runs only when the focus flips, not
 * from watch() or stop(), so callers read focused() after watch().
 */
#include "ui/tiles/field_focus_watch.h"

namespace quill {

void FieldFocusWatch::watch(std::shared_ptr<AddressFieldModel> field) {
  if (field == field_) return;
  stop();
  field_ = std::move(field);
  if (!field_) return;
  focused_ = field_->hasFocus();
  listener_ = field_->addListener([this] {
    if (field_->hasFocus() == focused_) return;
    focused_ = field_->hasFocus();
    changed_();
  });
}

void FieldFocusWatch::stop() {
  if (field_) field_->removeListener(listener_);
  field_.reset();
  focused_ = false;
}

}  // namespace quill
