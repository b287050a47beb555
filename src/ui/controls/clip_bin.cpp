/*
 * Reports a minimum of zero for its child, then allocates the child at no less than its real
 * minimum and hides the overflow.
 */
#include "ui/controls/clip_bin.h"

#include <algorithm>

namespace quill {

ClipBin::ClipBin(Gtk::Widget& child) : child_(child) {
  set_overflow(Gtk::Overflow::HIDDEN);
  child_.set_parent(*this);
}

// The child is only referenced, so it must outlive this widget.
ClipBin::~ClipBin() {
  child_.unparent();
}

Gtk::SizeRequestMode ClipBin::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void ClipBin::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                            int& minimumBaseline, int& naturalBaseline) const {
  int childMinimum = 0;
  child_.measure(orientation, -1, childMinimum, natural, minimumBaseline, naturalBaseline);
  // Only the minimum is dropped; the natural size is passed on.
  minimum = 0;
  minimumBaseline = naturalBaseline = -1;
}

void ClipBin::size_allocate_vfunc(int width, int height, int) {
  int minimumWidth = 0, naturalWidth = 0, minimumHeight = 0, naturalHeight = 0, b1 = -1, b2 = -1;
  child_.measure(Gtk::Orientation::HORIZONTAL, -1, minimumWidth, naturalWidth, b1, b2);
  // Given 100 pixels for a child that needs 224, the child gets 224, its height is measured for
  // 224, and the right 124 are clipped.
  const int childWidth = std::max(width, minimumWidth);
  child_.measure(Gtk::Orientation::VERTICAL, childWidth, minimumHeight, naturalHeight, b1, b2);
  child_.size_allocate(Gtk::Allocation(0, 0, childWidth, std::max(height, minimumHeight)), -1);
}

}  // namespace quill
