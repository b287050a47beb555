#pragma once

#include <gtkmm/box.h>

#include <string>

namespace quill {

class BrowserWebViewManager;

// The widget a tile embeds: it shows the tile's current web view and takes it over from an
// older container of the same tile.
class WebViewContainer : public Gtk::Box {
 public:
  WebViewContainer(BrowserWebViewManager& manager, std::string tileId);
  ~WebViewContainer() override;

  const std::string& tileId() const { return tileId_; }
  // Shows the view, taking it from whatever container held it.
  void adopt(GtkWidget* view);
  void release(GtkWidget* view);
  // The manager is going first (a container may outlive it inside a widget tree).
  void forgetManager() { manager_ = nullptr; }

 protected:
  // The keyboard focus given to the container goes to the web view itself; the container holds
  // it for a view still waiting to be made, which gets it when it arrives.
  bool grab_focus_vfunc() override;

 private:
  GtkWidget* webView() const;

  BrowserWebViewManager* manager_;
  std::string tileId_;
};

}  // namespace quill
