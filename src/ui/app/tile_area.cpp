/*
 * Turns the list of open tiles into placed widgets. sync() decides which tiles have a view, builds
 * at most one per call and asks for an allocation, which reaches layOut() through
 * size_allocate_vfunc(). layOut() fetches the rectangles, records them in arrangement_ and
 * geometry_ and moves the frames towards their targets, while animate() asks for further
 * allocations until the slide is over. The pointer handlers read the same two records to find the
 * gap under the pointer and to start a drag.
 */
#include "ui/app/tile_area.h"

#include <gtkmm/droptarget.h>
#include <gtkmm/eventcontrollermotion.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace quill {
namespace {

// Cubic easing for t from 0 to 1: slow at both ends, fast in the middle. The two halves meet at t
// = 0.5, where both formulas give 0.5; at t = 0.25 the result is 4 * 0.015625 = 0.0625.
double easeInOut(double t) {
  return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

Rect interpolate(const Rect& from, const Rect& to, double t) {
  auto mix = [t](double a, double b) { return a + (b - a) * t; };
  return {mix(from.left, to.left), mix(from.top, to.top), mix(from.right, to.right),
          mix(from.bottom, to.bottom)};
}

// The layout counts from the inner corner of the margin, the widgets from the outer one. All four
// edges move by the same amount, so the size stays: left 0 and right 224 become 12 and 236.
Rect offsetByMargin(Rect rect) {
  rect.left += TileArea::kMargin;
  rect.right += TileArea::kMargin;
  rect.top += TileArea::kMargin;
  rect.bottom += TileArea::kMargin;
  return rect;
}

// The right and bottom edges are left out, so a point on an edge shared by two rectangles belongs
// to one of them only.
bool rectHolds(const Rect& rect, double x, double y) {
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

}  // namespace

TileArea::TileArea(BrowserAppState& app, PlatformViewRegistry& views) : app_(app), views_(views) {
  set_hexpand(true);
  set_vexpand(true);
  set_overflow(Gtk::Overflow::HIDDEN);
  setUpResizing();
}

void TileArea::setUpResizing() {
  dragGesture_ = Gtk::GestureDrag::create();
  dragGesture_->set_button(GDK_BUTTON_PRIMARY);
  dragGesture_->signal_drag_begin().connect(sigc::mem_fun(*this, &TileArea::beginDrag));
  dragGesture_->signal_drag_update().connect(sigc::mem_fun(*this, &TileArea::followDrag));
  dragGesture_->signal_drag_end().connect([this](double, double) {
    // Cleared first, because followPointer() does nothing while a drag is on. The cursor is then
    // chosen anew for the spot where the pointer ended, which is the start point plus the offset.
    drag_.reset();
    double x = 0, y = 0;
    if (dragGesture_->get_start_point(x, y)) {
      double offsetX = 0, offsetY = 0;
      dragGesture_->get_offset(offsetX, offsetY);
      followPointer(x + offsetX, y + offsetY);
    }
  });
  add_controller(dragGesture_);
  auto motion = Gtk::EventControllerMotion::create();
  motion->signal_motion().connect(sigc::mem_fun(*this, &TileArea::followPointer));
  motion->signal_leave().connect([this] {
    // A drag may carry the pointer out of the area; the resize cursor stays until the button is
    // released.
    if (!drag_) set_cursor(Glib::RefPtr<Gdk::Cursor>());
  });
  add_controller(motion);
}

std::vector<Boundary> TileArea::boundaries() const {
  std::vector<Boundary> shown = arrangement_.boundaries;
  for (Boundary& boundary : shown) boundary.gap = offsetByMargin(boundary.gap);
  return shown;
}

// The stored gaps are in the layout's coordinates and the pointer is in the widget's, hence the
// shift. The first gap that holds the point wins.
std::optional<Boundary> TileArea::boundaryAt(double x, double y) const {
  for (const Boundary& boundary : arrangement_.boundaries) {
    if (rectHolds(offsetByMargin(boundary.gap), x, y)) return boundary;
  }
  return std::nullopt;
}

void TileArea::followPointer(double x, double y) {
  if (drag_) return;
  const auto boundary = boundaryAt(x, y);
  if (!boundary) {
    set_cursor(Glib::RefPtr<Gdk::Cursor>());
    return;
  }
  set_cursor(boundary->vertical ? "col-resize" : "row-resize");
}

void TileArea::beginDrag(double x, double y) {
  const auto boundary = boundaryAt(x, y);
  if (!boundary) {
    // A press on a tile, or on empty space: not ours.
    dragGesture_->set_state(Gtk::EventSequenceState::DENIED);
    return;
  }
  dragGesture_->set_state(Gtk::EventSequenceState::CLAIMED);
  // Keeps the shares and the area as they were at the press. Each update brings the whole distance
  // from the press, so it is applied to these starting shares: offsets of 10 and then 25 mean a
  // move of 25, not 35.
  drag_ = Drag{*boundary, app_.layoutManager().currentShares(), geometry_};
  set_cursor(boundary->vertical ? "col-resize" : "row-resize");
}

void TileArea::followDrag(double offsetX, double offsetY) {
  if (!drag_) return;
  const TileAreaGeometry& area = drag_->geometry;
  // A vertical boundary stands between columns and follows only the horizontal offset; a
  // horizontal one follows only the vertical offset.
  app_.layoutManager().moveBoundary(drag_->from, drag_->boundary,
                                    drag_->boundary.vertical ? offsetX : offsetY, area.shownTiles,
                                    area.width, area.height, area.limit);
}

// Children attached with set_parent() must be unparented by hand before their parent goes. The
// build callback captures this, so a pending one is removed as well.
TileArea::~TileArea() {
  if (buildTick_) remove_tick_callback(buildTick_);
  for (auto& [id, placed] : tiles_) placed.frame->unparent();
  if (welcome_) welcome_->unparent();
}

void TileArea::setWelcomeFactory(std::function<HelpContent*()> makeWelcome) {
  makeWelcome_ = std::move(makeWelcome);
}

void TileArea::syncWelcome(bool noTiles) {
  // Not before the session is read: a restored window must not flash the welcome screen.
  const bool wanted = noTiles && app_.session().restoreStarted() && makeWelcome_;
  // Acts only on a change, so repeated calls neither build a second welcome screen nor unparent
  // one twice. welcome_ is cleared together with the unparenting because size_allocate_vfunc()
  // uses it whenever it is set.
  if (wanted && !welcome_) {
    welcome_ = makeWelcome_();
    welcome_->set_parent(*this);
  } else if (!wanted && welcome_) {
    welcome_->unparent();
    welcome_ = nullptr;
  }
}

// Gives nullptr also for a shown tile that is still waiting to be built, so callers must check.
TileView* TileArea::tileView(const std::string& tileId) {
  auto it = tiles_.find(tileId);
  return it == tiles_.end() ? nullptr : it->second.view.get();
}

bool TileArea::isWebContent(const Gtk::Widget* widget) const {
  return std::any_of(tiles_.begin(), tiles_.end(), [widget](const auto& entry) {
    return entry.second.view->holdsWebContent(widget);
  });
}

bool TileArea::isInAPage(const Gtk::Widget* widget) const {
  return std::any_of(tiles_.begin(), tiles_.end(),
                     [widget](const auto& entry) { return entry.second.view->holdsPage(widget); });
}

std::optional<Rect> TileArea::targetOf(const std::string& tileId) const {
  auto it = tiles_.find(tileId);
  if (it == tiles_.end()) return std::nullopt;
  return it->second.to;
}

void TileArea::sync() {
  const auto all = app_.tileManager().tiles();
  // Only the first maxTiles tiles are shown; the others stay open.
  const auto shownCount =
      std::min<std::int64_t>(static_cast<std::int64_t>(all.size()),
                             std::max<std::int64_t>(app_.layoutManager().maxTiles(), 0));
  std::vector<std::string> shown;
  for (std::int64_t i = 0; i < shownCount; ++i)
    shown.push_back(all[static_cast<std::size_t>(i)]->tileId);
  const std::set<std::string> shownSet(shown.begin(), shown.end());
  for (auto it = tiles_.begin(); it != tiles_.end();) {
    if (shownSet.count(it->first)) {
      ++it;
      continue;
    }
    // The frame leaves the widget tree before erase() destroys it and its view.
    it->second.frame->unparent();
    it = tiles_.erase(it);
  }
  // Comes after the removals and before waiting_ is filled again, so the set ends up holding just
  // the shown tiles that still have no view.
  if (const auto next = nextToBuild(shown)) build(*next);
  waiting_.clear();
  for (const std::string& tileId : shown) {
    if (!tiles_.count(tileId)) waiting_.insert(tileId);
  }
  if (!waiting_.empty() && buildTick_ == 0) {
    buildTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
      // Cleared before sync(), so that the nested call can ask for another frame if tiles still
      // wait; returning false ends this callback. Four new tiles take one build in the first
      // sync() and three more frames.
      buildTick_ = 0;
      sync();
      return false;
    });
  }
  for (auto& [id, placed] : tiles_) placed.view->refresh();
  syncWelcome(all.empty());
  queue_allocate();
}

// The active tile gets its turn first only if it is among the shown ones and has no view yet;
// otherwise the list's order decides.
std::optional<std::string> TileArea::nextToBuild(const std::vector<std::string>& shown) const {
  const std::string active = app_.tileManager().activeTileId().value_or("");
  if (!active.empty() && !tiles_.count(active) &&
      std::find(shown.begin(), shown.end(), active) != shown.end())
    return active;
  for (const std::string& tileId : shown) {
    if (!tiles_.count(tileId)) return tileId;
  }
  return std::nullopt;
}

void TileArea::build(const std::string& tileId) {
  Placed placed;
  placed.view = std::make_unique<TileView>(app_, views_, tileId);
  // The frame wraps a view that Placed owns separately. Members are destroyed in reverse order, so
  // the frame, declared after the view, goes first.
  placed.frame = std::make_unique<ClipBin>(*placed.view);
  placed.frame->set_parent(*this);
  auto drop =
      Gtk::DropTarget::create(Glib::Value<Glib::ustring>::value_type(), Gdk::DragAction::MOVE);
  drop->signal_accept().connect(
      [](const Glib::RefPtr<Gdk::Drop>& drop) {
        return drop->get_formats()->contain_gtype(Glib::Value<Glib::ustring>::value_type());
      },
      false);
  // The dragged value is a tile id as text. The handler keeps its own copy of tileId, as it
  // outlives this call.
  drop->signal_drop().connect(
      [this, tileId](const Glib::ValueBase& value, double, double) {
        Glib::Value<Glib::ustring> dragged;
        dragged.init(value.gobj());
        const std::string draggedId = dragged.get();
        if (draggedId == tileId) return false;  // dropped on itself
        app_.tileManager().moveTileById(draggedId, tileId);
        return true;
      },
      false);
  placed.view->add_controller(drop);
  // Only the owning pointers move into the map; the widgets stay where they are, so the parent
  // link and the handlers set above remain valid.
  tiles_.emplace(tileId, std::move(placed));
}

Gtk::SizeRequestMode TileArea::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void TileArea::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                             int& minimumBaseline, int& naturalBaseline) const {
  // Room for one tile at its smallest: the window cannot shrink below it.
  minimum = natural =
      2 * kMargin +
      (orientation == Gtk::Orientation::HORIZONTAL ? kSmallestTileWidth : kSmallestTileHeight);
  minimumBaseline = naturalBaseline = -1;
}

void TileArea::size_allocate_vfunc(int width, int height, int baseline) {
  width_ = width;
  height_ = height;
  if (welcome_) welcome_->size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
  layOut(width, height);
}

// Tries all the tiles first and then one fewer each time until every rectangle is large enough. A
// single tile is accepted at any size, so something shows even in a tiny area; with no tiles the
// arrangement is empty. The result may hold fewer rectangles than tiles, and layOut() hides the
// rest.
TileArrangement TileArea::fittingArrangement(std::size_t tiles, double width, double height) const {
  const TileSizeLimit limit{kSmallestTileWidth, kSmallestTileHeight};
  const auto fits = [](const Rect& r) {
    // Rounding may take off a fraction of a pixel.
    return r.width() + 0.5 >= kSmallestTileWidth && r.height() + 0.5 >= kSmallestTileHeight;
  };
  for (std::size_t count = tiles; count > 0; --count) {
    TileArrangement arrangement =
        app_.layoutManager().arrange(static_cast<std::int64_t>(count), width, height, limit);
    if (arrangement.rects.size() > count) arrangement.rects.resize(count);
    if (count == 1 || std::all_of(arrangement.rects.begin(), arrangement.rects.end(), fits))
      return arrangement;
  }
  return {};
}

bool TileArea::animationsEnabled() const {
  GtkSettings* settings =
      gtk_settings_get_for_display(gtk_widget_get_display(const_cast<GtkWidget*>(gobj())));
  // Stays TRUE when there are no settings to read, so animations are on by default.
  gboolean enabled = TRUE;
  if (settings) g_object_get(settings, "gtk-enable-animations", &enabled, nullptr);
  return enabled;
}

bool TileArea::layOutPageFullScreen(int width, int height) {
  const auto& fullScreen = app_.pageTools().pageFullScreenTile();
  // A full-screen tile without a view yet falls back to the normal layout.
  if (!fullScreen || !tiles_.count(*fullScreen)) return false;
  // The other tiles are hidden, not closed: their pages go on running. Their places are left as
  // they were, so the layout comes back exactly.
  for (auto& [id, placed] : tiles_) {
    const bool shown = id == *fullScreen;
    placed.frame->set_child_visible(shown);
    if (!shown) continue;
    int minimum = 0, natural = 0, b1 = -1, b2 = -1;
    // GTK expects a widget to be measured before it is allocated; the results themselves are not
    // used.
    placed.frame->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, b1, b2);
    placed.frame->measure(Gtk::Orientation::VERTICAL, width, minimum, natural, b1, b2);
    placed.frame->size_allocate(Gtk::Allocation(0, 0, width, height), -1);
  }
  return true;
}

// Runs on every allocation, including those that animate() asks for, so the whole path must be
// cheap to repeat and must give the same targets as long as nothing has changed.
void TileArea::layOut(int width, int height) {
  if (layOutPageFullScreen(width, height)) return;
  const auto all = app_.tileManager().tiles();
  std::vector<std::string> order;
  for (const auto& tile : all) {
    // Waiting tiles are counted too, so the built ones go straight to their final places and do
    // not shift as each further view appears.
    if (tiles_.count(tile->tileId) || waiting_.count(tile->tileId)) order.push_back(tile->tileId);
  }
  const double usableWidth = std::max(0, width - 2 * kMargin);
  const double usableHeight = std::max(0, height - 2 * kMargin);
  arrangement_ = fittingArrangement(order.size(), usableWidth, usableHeight);
  const std::vector<Rect>& rects = arrangement_.rects;
  geometry_ = {usableWidth,
               usableHeight,
               static_cast<std::int64_t>(rects.size()),
               {kSmallestTileWidth, kSmallestTileHeight}};
  app_.tileSizing().setArea(geometry_);
  // Read once for the whole pass, so that tiles that start together move in step.
  const gint64 now = g_get_monotonic_time();
  const bool animations = animationsEnabled();
  bool animating = false;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto found = tiles_.find(order[i]);
    if (found == tiles_.end()) continue;  // not built yet: its place stays empty
    Placed& placed = found->second;
    // Tiles without a place (a custom layout with fewer places, or a window too small for
    // them all) are not shown.
    const bool hasPlace = i < rects.size();
    placed.frame->set_child_visible(hasPlace);
    if (!hasPlace) {
      placed.placed = false;  // back at its place at once when it returns
      continue;
    }
    const Rect target = offsetByMargin(rects[i]);
    // A dragged boundary follows the pointer without delay.
    if (!placed.placed || !animations || drag_) {
      // With both ends equal, the interpolation below gives the target whatever startUs holds.
      placed.from = placed.to = placed.current = target;
      placed.placed = true;
    } else if (!(target == placed.to)) {
      // A new target in the middle of a slide starts from where the tile is now, so it does not
      // jump.
      placed.from = placed.current;
      placed.to = target;
      placed.startUs = now;
    }
    // After 55 of the 220 ms t is 0.25, eased to 0.0625: a left edge going from 100 to 500 is then
    // at 125.
    const double t = std::clamp(static_cast<double>(now - placed.startUs) / kAnimationUs, 0.0, 1.0);
    placed.current = interpolate(placed.from, placed.to, easeInOut(t));
    if (t < 1.0) animating = true;
    // Edges rounded on their own, so that neighbours meet where the layout says.
    const Rect& r = placed.current;
    const int left = static_cast<int>(std::lround(r.left));
    const int top = static_cast<int>(std::lround(r.top));
    // Taken from the rounded edges, not from the exact width. Edges at 10.4 and 20.6 give 21 - 10
    // = 11; rounding the width of 10.2 would give 10 and stop one pixel short of the right edge.
    const int w = std::max(0, static_cast<int>(std::lround(r.right)) - left);
    const int h = std::max(0, static_cast<int>(std::lround(r.bottom)) - top);
    int minimum = 0, natural = 0, b1 = -1, b2 = -1;
    placed.frame->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, b1, b2);
    placed.frame->measure(Gtk::Orientation::VERTICAL, w, minimum, natural, b1, b2);
    placed.frame->size_allocate(Gtk::Allocation(left, top, w, h), -1);
    placed.view->followBarWidth();
    // Held back during a slide, when the place is only a passing one.
    if (t >= 1.0) placed.view->logAddressFieldPlace();
  }
  // One callback serves all the tiles; a non-zero tick_ means it is already running.
  if (animating && tick_ == 0) {
    tick_ = add_tick_callback(sigc::mem_fun(*this, &TileArea::animate));
  }
}

bool TileArea::animate(const Glib::RefPtr<Gdk::FrameClock>&) {
  const gint64 now = g_get_monotonic_time();
  const bool running = std::any_of(tiles_.begin(), tiles_.end(), [now](const auto& entry) {
    return now - entry.second.startUs < kAnimationUs;
  });
  // Asked for on the last turn too: layOut() reads the clock later than this, finds t at 1 and
  // puts the tiles exactly at their ends.
  queue_allocate();
  // Returning false removes the callback, so its id is forgotten here and the next slide can add a
  // new one.
  if (!running) tick_ = 0;
  return running;
}

}  // namespace quill
