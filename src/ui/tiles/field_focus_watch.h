#pragma once

#include <functional>
#include <memory>

#include "core/app/address_field_model.h"

namespace quill {

// Tells when a tile's address field gains or loses the keyboard focus (asked for by a key, or
// given by the user), so that its tile can show the bar the field sits in meanwhile.
class FieldFocusWatch {
 public:
  explicit FieldFocusWatch(std::function<void()> changed) : changed_(std::move(changed)) {}
  ~FieldFocusWatch() { stop(); }
  FieldFocusWatch(const FieldFocusWatch&) = delete;
  FieldFocusWatch& operator=(const FieldFocusWatch&) = delete;

  void watch(std::shared_ptr<AddressFieldModel> field);
  bool focused() const { return focused_; }

 private:
  void stop();

  std::function<void()> changed_;
  // Held, so the listener always goes with the model it was added to.
  std::shared_ptr<AddressFieldModel> field_;
  Observable::ListenerId listener_ = 0;
  bool focused_ = false;
};

}  // namespace quill
