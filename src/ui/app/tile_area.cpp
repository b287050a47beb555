#include "ui/app/tile_area.h"

#include <gtkmm/droptarget.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace quill {
namespace {

constexpr double kMargin = 12;

double easeInOut(double t) {
  return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

Rect interpolate(const Rect& from, const Rect& to, double t) {
  auto mix = [t](double a, double b) { return a + (b - a) * t; };
  return {mix(from.left, to.left), mix(from.top, to.top), mix(from.right, to.right),
          mix(from.bottom, to.bottom)};
}

}  // namespace

TileArea::TileArea(BrowserAppState& app, PlatformViewRegistry& views) : app_(app), views_(views) {
  set_hexpand(true);
  set_vexpand(true);
  set_overflow(Gtk::Overflow::HIDDEN);
}

TileArea::~TileArea() {
  for (auto& [id, placed] : tiles_) placed.view->unparent();
  if (welcome_) welcome_->unparent();
}

void TileArea::setWelcomeFactory(std::function<HelpContent*()> makeWelcome) {
  makeWelcome_ = std::move(makeWelcome);
}

void TileArea::syncWelcome(bool noTiles) {
  // Not before the session is read: a restored window must not flash the welcome screen.
  const bool wanted = noTiles && app_.sessionRestoreStarted() && makeWelcome_;
  if (wanted && !welcome_) {
    welcome_ = makeWelcome_();
    welcome_->set_parent(*this);
  } else if (!wanted && welcome_) {
    welcome_->unparent();
    welcome_ = nullptr;
  }
}

TileView* TileArea::tileView(const std::string& tileId) {
  auto it = tiles_.find(tileId);
  return it == tiles_.end() ? nullptr : it->second.view.get();
}

bool TileArea::isWebContent(const Gtk::Widget* widget) const {
  return std::any_of(tiles_.begin(), tiles_.end(), [widget](const auto& entry) {
    return entry.second.view->holdsWebContent(widget);
  });
}

std::optional<Rect> TileArea::targetOf(const std::string& tileId) const {
  auto it = tiles_.find(tileId);
  if (it == tiles_.end()) return std::nullopt;
  return it->second.to;
}

void TileArea::sync() {
  const auto all = app_.tileManager().tiles();
  app_.syncUrlControllers(all);
  // Only the first maxTiles tiles are shown; the others stay open.
  const auto shownCount =
      std::min<std::int64_t>(static_cast<std::int64_t>(all.size()),
                             std::max<std::int64_t>(app_.layoutManager().maxTiles(), 0));
  std::set<std::string> shown;
  for (std::int64_t i = 0; i < shownCount; ++i)
    shown.insert(all[static_cast<std::size_t>(i)]->tileId);
  for (auto it = tiles_.begin(); it != tiles_.end();) {
    if (shown.count(it->first)) {
      ++it;
      continue;
    }
    it->second.view->unparent();
    it = tiles_.erase(it);
  }
  for (const std::string& tileId : shown) {
    if (tiles_.count(tileId)) continue;
    Placed placed;
    placed.view = std::make_unique<TileView>(app_, views_, tileId);
    placed.view->set_parent(*this);
    auto drop =
        Gtk::DropTarget::create(Glib::Value<Glib::ustring>::value_type(), Gdk::DragAction::MOVE);
    drop->signal_accept().connect(
        [tileId](const Glib::RefPtr<Gdk::Drop>& drop) {
          return drop->get_formats()->contain_gtype(Glib::Value<Glib::ustring>::value_type());
        },
        false);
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
    tiles_.emplace(tileId, std::move(placed));
  }
  for (auto& [id, placed] : tiles_) placed.view->refresh();
  syncWelcome(all.empty());
  queue_allocate();
}

Gtk::SizeRequestMode TileArea::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void TileArea::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural,
                             int& minimumBaseline, int& naturalBaseline) const {
  // Tiles take whatever space the window gives: the area asks for none.
  minimum = natural = 0;
  minimumBaseline = naturalBaseline = -1;
}

void TileArea::size_allocate_vfunc(int width, int height, int baseline) {
  width_ = width;
  height_ = height;
  if (welcome_) welcome_->size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
  layOut(width, height);
}

void TileArea::layOut(int width, int height) {
  const auto all = app_.tileManager().tiles();
  std::vector<std::string> order;
  for (const auto& tile : all) {
    if (tiles_.count(tile->tileId)) order.push_back(tile->tileId);
  }
  const double usableWidth = std::max(0, width - 24);
  const double usableHeight = std::max(0, height - 24);
  const auto rects = app_.layoutManager().calculateRects(static_cast<std::int64_t>(order.size()),
                                                         usableWidth, usableHeight);
  const gint64 now = g_get_monotonic_time();
  bool animating = false;
  for (std::size_t i = 0; i < order.size(); ++i) {
    Placed& placed = tiles_[order[i]];
    // A custom layout may define fewer places than tiles: those tiles are not shown.
    const bool hasPlace = i < rects.size();
    placed.view->set_child_visible(hasPlace);
    if (!hasPlace) continue;
    Rect target = rects[i];
    target.left += kMargin;
    target.right += kMargin;
    target.top += kMargin;
    target.bottom += kMargin;
    if (!placed.placed) {
      placed.from = placed.to = placed.current = target;
      placed.placed = true;
    } else if (!(target == placed.to)) {
      placed.from = placed.current;
      placed.to = target;
      placed.startUs = now;
    }
    const double t = std::clamp(static_cast<double>(now - placed.startUs) / kAnimationUs, 0.0, 1.0);
    placed.current = interpolate(placed.from, placed.to, easeInOut(t));
    if (t < 1.0) animating = true;
    const Rect& r = placed.current;
    // Sizes are clamped at 0 when a tiny window gives negative rectangles.
    const int w = std::max(0, static_cast<int>(std::lround(r.width())));
    const int h = std::max(0, static_cast<int>(std::lround(r.height())));
    int minimumWidth = 0, naturalWidth = 0, minimumHeight = 0, naturalHeight = 0, b1 = 0, b2 = 0;
    placed.view->measure(Gtk::Orientation::HORIZONTAL, -1, minimumWidth, naturalWidth, b1, b2);
    placed.view->measure(Gtk::Orientation::VERTICAL, std::max(w, minimumWidth), minimumHeight,
                         naturalHeight, b1, b2);
    placed.view->size_allocate(
        Gtk::Allocation(static_cast<int>(std::lround(r.left)), static_cast<int>(std::lround(r.top)),
                        std::max(w, minimumWidth), std::max(h, minimumHeight)),
        -1);
    placed.view->followBarWidth();
    if (t >= 1.0) placed.view->logAddressFieldPlace();
  }
  if (animating && tick_ == 0) {
    tick_ = add_tick_callback(sigc::mem_fun(*this, &TileArea::animate));
  }
}

bool TileArea::animate(const Glib::RefPtr<Gdk::FrameClock>&) {
  const gint64 now = g_get_monotonic_time();
  const bool running = std::any_of(tiles_.begin(), tiles_.end(), [now](const auto& entry) {
    return now - entry.second.startUs < kAnimationUs;
  });
  queue_allocate();
  if (!running) tick_ = 0;
  return running;
}

}  // namespace quill
