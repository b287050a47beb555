#pragma once

#include <gtkmm/gesturedrag.h>
#include <gtkmm/widget.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/app/browser_app_state.h"
#include "core/layout/rect.h"
#include "core/layout/tile_arrangement.h"
#include "core/layout/tile_sizing.h"
#include "ui/controls/clip_bin.h"
#include "ui/modals/help_content.h"
#include "ui/tiles/tile_view.h"
#include "views/platform_view_registry.h"

namespace quill {

// Places the shown tiles at the layout's rectangles (12 px margins) and slides them to new
// rectangles over 220 ms (at once when the desktop turns animations off). A tile's view lives as
// long as its tile id, so moves animate instead of rebuilding. A tile never reaches past its
// rectangle: when the window is too small for every tile to get the smallest useful size, the
// last tiles wait unshown until it grows. Shows the welcome screen when no tile is open once the
// session has been read. In the built-in layouts the gaps between tiles can be dragged to move
// the boundaries between columns and rows; the tiles follow the pointer at once.
class TileArea : public Gtk::Widget {
 public:
  static constexpr gint64 kAnimationUs = 220'000;
  static constexpr int kSmallestTileWidth = 224;
  static constexpr int kSmallestTileHeight = 160;
  static constexpr int kMargin = 12;

  TileArea(BrowserAppState& app, PlatformViewRegistry& views);
  ~TileArea() override;

  // Brings the tiles in line with the tile list and the layout. Tiles shown for the first time
  // are built one per frame, the active tile first, so that many tiles (a restored session) do
  // not hold up the window for one long turn; each keeps its place while it waits.
  void sync();
  // Builds the welcome screen when it is to be shown; it is dropped again once tiles are open.
  void setWelcomeFactory(std::function<HelpContent*()> makeWelcome);
  bool welcomeShown() const { return welcome_ != nullptr; }
  HelpContent* welcome() { return welcome_; }
  TileView* tileView(const std::string& tileId);
  // Whether the widget is (inside) a tile's embedded web content, the stand-in that holds the
  // focus while its page is made included.
  bool isWebContent(const Gtk::Widget* widget) const;
  // Whether the widget is a tile's page or inside it: the keys typed there are the page's.
  bool isInAPage(const Gtk::Widget* widget) const;
  // The rectangle a tile is moving to (for tests).
  std::optional<Rect> targetOf(const std::string& tileId) const;
  // The boundaries that can be dragged, in the area's coordinates.
  std::vector<Boundary> boundaries() const;

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                     int& minimumBaseline, int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

 private:
  struct Placed {
    std::unique_ptr<TileView> view;
    std::unique_ptr<ClipBin> frame;  // holds the view within its place
    Rect from;
    Rect to;
    Rect current;
    gint64 startUs = 0;
    bool placed = false;
  };
  void layOut(int width, int height);
  // Gives a page's full-screen tile the whole area; false when no shown tile is in full screen.
  bool layOutPageFullScreen(int width, int height);
  // The rectangles for as many of the tiles as fit at the smallest useful size (one at least).
  TileArrangement fittingArrangement(std::size_t tiles, double width, double height) const;
  bool animationsEnabled() const;
  void setUpResizing();
  std::optional<Boundary> boundaryAt(double x, double y) const;
  void beginDrag(double x, double y);
  void followDrag(double offsetX, double offsetY);
  void followPointer(double x, double y);
  void syncWelcome(bool noTiles);
  void build(const std::string& tileId);
  // The shown tile to build next, if any: the active one first, then in the list's order.
  std::optional<std::string> nextToBuild(const std::vector<std::string>& shown) const;
  bool animate(const Glib::RefPtr<Gdk::FrameClock>& clock);

  BrowserAppState& app_;
  PlatformViewRegistry& views_;
  std::map<std::string, Placed> tiles_;
  std::function<HelpContent*()> makeWelcome_;
  HelpContent* welcome_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  guint tick_ = 0;
  guint buildTick_ = 0;
  // Shown tiles still waiting for their turn to be built.
  std::set<std::string> waiting_;
  // Where the tiles were last laid out, with the boundaries between them.
  TileAreaGeometry geometry_;
  TileArrangement arrangement_;
  struct Drag {
    Boundary boundary;
    LayoutShares from;
    TileAreaGeometry geometry;
  };
  std::optional<Drag> drag_;
  Glib::RefPtr<Gtk::GestureDrag> dragGesture_;
};

}  // namespace quill
