#pragma once

#include <gtkmm/applicationwindow.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <string>

#include "base/async/task.h"
#include "base/channel/method_channel.h"
#include "base/utils/file_queue.h"
#include "host/accelerator_key.h"
#include "host/browser_webview_manager.h"
#include "host/channel_dispatcher.h"
#include "host/page_tools_handler.h"
#include "host/transient_dialogs.h"
#include "views/platform_view_registry.h"

namespace quill {

// The saved size of the main window ("MainBrowserWindow" in window.json under the XDG state
// directory). GTK 4 cannot place windows, so only the size and the maximized flag are kept.
struct WindowState {
  int width = 1280;
  int height = 800;
  bool maximized = false;

  static std::string path();
  static WindowState load();
  std::string toJsonText() const;
};

// The main window: the app's content under an empty title bar (the app draws its own top bar),
// the channel dispatcher, the embedded-view factory, full-screen reporting, and the keys of full
// screen and quitting (F11 and Ctrl+Q unless the user chose others).
class HostWindow : public Gtk::ApplicationWindow {
 public:
  // Gets the saving of the window's size, under way away from the loop.
  using ExitRequest = std::function<void(Task<void> windowStateSaved)>;

  // The window's size is saved through `files` when the exit is asked.
  HostWindow(ChannelEndpoint& hostEnd, BrowserWebViewManager& manager, PlatformViewRegistry& views,
             FileQueue& files);
  ~HostWindow() override;

  // Shown inside the window, full size.
  void setContent(Gtk::Widget& content);
  // Closing the window, Ctrl+Q (here or in a dialog over it) and the termination signals ask
  // this; it closes the dialogs and decides when to quit.
  void setExitRequest(ExitRequest request) { exitRequest_ = std::move(request); }
  // Each request after the first, while the program is still saving.
  void setRepeatedExitRequest(std::function<void()> request) {
    repeatedExitRequest_ = std::move(request);
  }
  void requestExit();
  // The keys as the toolkit's accelerator texts; "" for none.
  void setWindowKeys(const std::string& fullScreen, const std::string& quit);
  // While this says so, the app is recording a key the user chooses: every key goes to it.
  void setKeyRecording(std::function<bool()> recording) { keyRecording_ = std::move(recording); }

  // Maximizes, or restores when this call maximized the window; nothing in full screen.
  void toggleMaximize();
  ChannelDispatcher& dispatcher() { return *dispatcher_; }
  // A page's element is about to fill the window, has left it, or went with its view. The
  // window's own full screen (F11) is kept apart: the app hears only of that, and it comes
  // back after.
  void pageFullScreenChanged(PageToolsHandler::FullScreenStep step);

 private:
  void setUpChannel();
  bool onKey(guint keyval, guint keycode, Gdk::ModifierType state);
  void fullScreenedChanged();

  ChannelEndpoint& hostEnd_;
  BrowserWebViewManager& manager_;
  PlatformViewRegistry& views_;
  FileQueue& files_;
  std::unique_ptr<ChannelDispatcher> dispatcher_;
  TransientDialogs dialogs_{GTK_WINDOW(gobj()), [this] { requestExit(); }};
  ExitRequest exitRequest_;
  AcceleratorKey fullScreenKey_{"F11"};
  AcceleratorKey quitKey_{"<Control>q"};
  std::function<bool()> keyRecording_;
  bool maximizedByToggle_ = false;
  bool reportedFullScreen_ = false;
  bool pageFullScreen_ = false;
  bool fullScreenBeforePage_ = false;
  // The page has left and the engine may still take the window out of full screen: F11's
  // state is put back when it does.
  bool restoringFullScreen_ = false;
  bool exitRequested_ = false;
  std::function<void()> repeatedExitRequest_;
};

}  // namespace quill
