#pragma once

#include <string>

#include "base/utils/observable.h"

namespace quill {

// A tile's address field as the coordinator sees it: text, selection, whether it should have
// the keyboard focus, and its horizontal scroll offset. The toolkit's entry binds to it both
// ways; listeners hear every change.
class AddressFieldModel : public Observable {
 public:
  explicit AddressFieldModel(std::string text) : text_(std::move(text)) {}

  const std::string& text() const { return text_; }
  // Code-point offsets; both -1 when there is no selection.
  int selectionStart() const { return selectionStart_; }
  int selectionEnd() const { return selectionEnd_; }
  bool hasFocus() const { return focused_; }
  double scrollOffset() const { return scrollOffset_; }

  // Replaces the text; no selection remains.
  void setText(std::string text);
  void selectAll();
  void requestFocus();
  void unfocus();
  void setScrollOffset(double offset);

  // For the view: what the user did.
  void textEditedByUser(std::string text, int cursor);
  void focusChangedByUser(bool focused);

 private:
  std::string text_;
  int selectionStart_ = -1;
  int selectionEnd_ = -1;
  bool focused_ = false;
  double scrollOffset_ = 0;
};

}  // namespace quill
