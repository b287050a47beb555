/*
 * Lays out a main widget with action buttons beside it, or under it when the width is too small
 * for both. arrange() does all the work from a width alone: it measures the visible children and
 * returns their places and the total height. Measuring uses only that height and allocation uses
 * the places, so the two agree for the same width.
 */
#include "ui/controls/reflow_box.h"

#include <algorithm>

namespace quill {
namespace {

constexpr int kMainGap = 12;
constexpr int kActionGap = 6;
constexpr int kLineGap = 6;

struct Sizes {
  int minimum = 0;
  int natural = 0;
};

Sizes measured(const Gtk::Widget& widget, Gtk::Orientation orientation, int forSize = -1) {
  Sizes sizes;
  int minimumBaseline = -1, naturalBaseline = -1;
  widget.measure(orientation, forSize, sizes.minimum, sizes.natural, minimumBaseline,
                 naturalBaseline);
  return sizes;
}

int naturalHeightFor(const Gtk::Widget& widget, int width) {
  return measured(widget, Gtk::Orientation::VERTICAL, width).natural;
}

}  // namespace

ReflowBox::ReflowBox(Gtk::Widget& main, int readableWidth)
    : main_(main), readableWidth_(readableWidth) {
  main_.set_parent(*this);
}

// The children were attached with set_parent(), so each must be unparented before this widget
// goes.
ReflowBox::~ReflowBox() {
  for (Gtk::Widget* action : actions_) action->unparent();
  main_.unparent();
}

void ReflowBox::appendAction(Gtk::Widget& action) {
  action.set_parent(*this);
  actions_.push_back(&action);
  queue_resize();
}

void ReflowBox::removeAction(Gtk::Widget& action) {
  auto it = std::find(actions_.begin(), actions_.end(), &action);
  if (it == actions_.end()) return;
  // Taken off the list first, as unparenting may release the last reference to the widget. One
  // that isn't in the list is left alone.
  actions_.erase(it);
  action.unparent();
  queue_resize();
}

// Hidden actions take neither room nor a gap.
std::vector<Gtk::Widget*> ReflowBox::shownActions() const {
  std::vector<Gtk::Widget*> shown;
  for (Gtk::Widget* action : actions_) {
    if (action->get_visible()) shown.push_back(action);
  }
  return shown;
}

Gtk::SizeRequestMode ReflowBox::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void ReflowBox::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                              int& minimumBaseline, int& naturalBaseline) const {
  minimumBaseline = naturalBaseline = -1;
  const std::vector<Gtk::Widget*> actions = shownActions();
  if (orientation == Gtk::Orientation::HORIZONTAL) {
    const Sizes main = measured(main_, orientation);
    minimum = main.minimum;
    natural = main.natural;
    int actionsWidth = 0;
    for (Gtk::Widget* action : actions) {
      const Sizes sizes = measured(*action, orientation);
      // Stacked, each button can have a line to itself, so the minimum is the widest single
      // minimum, not a sum: 80 for the main widget and 90 for a button give 90. The natural width
      // is that of everything in one row.
      minimum = std::max(minimum, sizes.minimum);
      actionsWidth += sizes.natural + (actionsWidth ? kActionGap : 0);
    }
    if (actionsWidth) natural += kMainGap + actionsWidth;
    return;
  }
  int unusedMinimum = 0, naturalWidth = 0;
  // With no width given, the height is worked out for the natural width.
  if (forSize < 0)
    measure_vfunc(Gtk::Orientation::HORIZONTAL, -1, unusedMinimum, naturalWidth, minimumBaseline,
                  naturalBaseline);
  minimum = natural = arrange(forSize >= 0 ? forSize : naturalWidth).height;
}

ReflowBox::Arrangement ReflowBox::arrange(int width) const {
  Arrangement arrangement;
  const std::vector<Gtk::Widget*> actions = shownActions();
  std::vector<Sizes> actionWidths;
  int actionsWidth = 0;
  for (Gtk::Widget* action : actions) {
    actionWidths.push_back(measured(*action, Gtk::Orientation::HORIZONTAL));
    actionsWidth += actionWidths.back().natural + (actionsWidth ? kActionGap : 0);
  }
  const Sizes main = measured(main_, Gtk::Orientation::HORIZONTAL);
  // The main widget's width below which the buttons move under it. A long text wants no more than
  // the readable width, but never less than its minimum.
  const int wantedMainWidth = std::max(main.minimum, std::min(main.natural, readableWidth_));

  // With a wanted width of 300 and two buttons of 70, the row needs 300 + 12 + 146 = 458. At 600
  // the main widget takes the 442 left over, beyond its wanted width.
  if (actions.empty() || width >= wantedMainWidth + kMainGap + actionsWidth) {
    const int mainWidth =
        std::max(main.minimum, width - (actions.empty() ? 0 : kMainGap + actionsWidth));
    const int mainHeight = naturalHeightFor(main_, mainWidth);
    int height = mainHeight;
    std::vector<int> heights;
    for (std::size_t i = 0; i < actions.size(); ++i) {
      heights.push_back(naturalHeightFor(*actions[i], actionWidths[i].natural));
      height = std::max(height, heights.back());
    }
    // Children are centred on the tallest: one 30 high in a row of 40 starts at 5.
    arrangement.placements.push_back(
        {&main_, Gtk::Allocation(0, (height - mainHeight) / 2, mainWidth, mainHeight)});
    int x = mainWidth + kMainGap;
    for (std::size_t i = 0; i < actions.size(); ++i) {
      arrangement.placements.push_back(
          {actions[i],
           Gtk::Allocation(x, (height - heights[i]) / 2, actionWidths[i].natural, heights[i])});
      x += actionWidths[i].natural + kActionGap;
    }
    arrangement.height = height;
    return arrangement;
  }

  // The text across the whole width, the buttons under it in lines that end at the right.
  arrangement.stacked = true;
  const int mainWidth = std::max(main.minimum, width);
  const int mainHeight = naturalHeightFor(main_, mainWidth);
  arrangement.placements.push_back({&main_, Gtk::Allocation(0, 0, mainWidth, mainHeight)});
  int y = mainHeight + kLineGap;
  std::size_t first = 0;
  while (first < actions.size()) {
    // At least one button a line, each at its natural width where the line has room for it.
    std::size_t end = first;
    int lineWidth = 0;
    std::vector<int> widths;
    // Fills a line until the next button would overflow it. At a width of 200, buttons of 90, 80
    // and 60 make a line of 176 and then one of 60, as 242 is too wide.
    while (end < actions.size()) {
      const int natural = actionWidths[end].natural;
      // A button wider than the box shrinks to it, though not below its minimum.
      const int fitted = std::max(actionWidths[end].minimum, std::min(natural, width));
      const int needed = lineWidth + (end > first ? kActionGap : 0) + fitted;
      // The first button is taken even if too wide; otherwise the outer loop would never advance.
      if (end > first && needed > width) break;
      widths.push_back(fitted);
      lineWidth = needed;
      ++end;
    }
    int lineHeight = 0;
    std::vector<int> heights;
    for (std::size_t i = first; i < end; ++i) {
      heights.push_back(naturalHeightFor(*actions[i], widths[i - first]));
      lineHeight = std::max(lineHeight, heights.back());
    }
    // Aligns the line to the right, at 24 for 176 in 200; a line that is too wide starts at 0 and
    // runs over the right edge.
    int x = std::max(0, width - lineWidth);
    for (std::size_t i = first; i < end; ++i) {
      const int index = static_cast<int>(i - first);
      arrangement.placements.push_back(
          {actions[i], Gtk::Allocation(x, y + (lineHeight - heights[index]) / 2, widths[index],
                                       heights[index])});
      x += widths[index] + kActionGap;
    }
    y += lineHeight + kLineGap;
    first = end;
  }
  // Takes off the gap added after the last line.
  arrangement.height = y - kLineGap;
  return arrangement;
}

void ReflowBox::size_allocate_vfunc(int width, int height, int) {
  Arrangement arrangement = arrange(width);
  stacked_ = arrangement.stacked;
  // Spare height is split above and below; with too little, the content starts at the top.
  const int offset = std::max(0, (height - arrangement.height) / 2);
  for (Placement& placement : arrangement.placements) {
    placement.allocation.set_y(placement.allocation.get_y() + offset);
    placement.widget->size_allocate(placement.allocation, -1);
  }
}

}  // namespace quill
