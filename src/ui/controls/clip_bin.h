#pragma once

#include <gtkmm/widget.h>

namespace quill {

// Holds one child within whatever size it is given: it asks for no minimum size of its own,
// gives the child at least the child's minimum, and clips what does not fit. A tile in one
// never reaches past its place, also while it slides or when the window is small.
class ClipBin : public Gtk::Widget {
 public:
  explicit ClipBin(Gtk::Widget& child);
  ~ClipBin() override;
  ClipBin(const ClipBin&) = delete;
  ClipBin& operator=(const ClipBin&) = delete;

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                     int& minimumBaseline, int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

 private:
  Gtk::Widget& child_;
};

}  // namespace quill
