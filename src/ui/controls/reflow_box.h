#pragma once

#include <gtkmm/widget.h>

#include <vector>

namespace quill {

// A text and its action buttons in one line while the text keeps a readable width; in a
// narrower place the buttons move under the text, at the end, onto as many lines as they need.
// A question in a small tile stays readable instead of squeezing its text into a column.
class ReflowBox : public Gtk::Widget {
 public:
  // Side by side only while `main` gets at least `readableWidth` (or its natural width, when
  // that is less).
  ReflowBox(Gtk::Widget& main, int readableWidth);
  ~ReflowBox() override;
  ReflowBox(const ReflowBox&) = delete;
  ReflowBox& operator=(const ReflowBox&) = delete;

  // The buttons, in order; hidden ones take no place.
  void appendAction(Gtk::Widget& action);
  void removeAction(Gtk::Widget& action);
  // Whether the last allocation put the buttons under the text.
  bool stacked() const { return stacked_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                     int& minimumBaseline, int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

 private:
  struct Placement {
    Gtk::Widget* widget;
    Gtk::Allocation allocation;
  };
  struct Arrangement {
    bool stacked = false;
    int height = 0;
    std::vector<Placement> placements;
  };
  Arrangement arrange(int width) const;
  std::vector<Gtk::Widget*> shownActions() const;

  Gtk::Widget& main_;
  int readableWidth_;
  std::vector<Gtk::Widget*> actions_;
  bool stacked_ = false;
};

}  // namespace quill
