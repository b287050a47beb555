/*
 * Stores a new state first and notifies afterwards; the focus methods stay silent when nothing
 * changes, so a view echoing the focus back starts no second round.
 */
#include "core/app/address_field_model.h"

#include "base/utils/text.h"

namespace quill {

void AddressFieldModel::setText(std::string text) {
  text_ = std::move(text);
  selectionStart_ = selectionEnd_ = -1;
  notifyListeners();
}

void AddressFieldModel::selectAll() {
  selectionStart_ = 0;
  // Code points, not bytes: a one-character "é" takes two bytes in UTF-8 but ends the selection at
  // 1.
  selectionEnd_ = static_cast<int>(codePointCount(text_));
  notifyListeners();
}

void AddressFieldModel::requestFocus() {
  if (focused_) return;
  focused_ = true;
  notifyListeners();
}

void AddressFieldModel::unfocus() {
  if (!focused_) return;
  focused_ = false;
  notifyListeners();
}

void AddressFieldModel::setScrollOffset(double offset) {
  scrollOffset_ = offset;
  notifyListeners();
}

void AddressFieldModel::textEditedByUser(std::string text, int cursor) {
  text_ = std::move(text);
  selectionStart_ = selectionEnd_ = cursor;
  notifyListeners();
}

void AddressFieldModel::focusChangedByUser(bool focused) {
  if (focused_ == focused) return;
  focused_ = focused;
  notifyListeners();
}

}  // namespace quill
