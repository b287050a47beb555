#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <vector>

#include "base/utils/gobject_ptr.h"
#include "host/accelerator_key.h"

namespace quill {

// The windows over the main one: the print dialog, the login, a page's file chooser. The quit
// key (Control+Q unless changed) in one of them quits as it does in the main window, and quitting
// closes each of them first, as its Cancel would, so that no dialog keeps the program from ending.
class TransientDialogs {
 public:
  TransientDialogs(GtkWindow* main, std::function<void()> quit);
  ~TransientDialogs();
  TransientDialogs(const TransientDialogs&) = delete;
  TransientDialogs& operator=(const TransientDialogs&) = delete;

  void closeAll();
  void setQuitKey(AcceleratorKey key) { quitKey_ = key; }

 private:
  static void toplevelsChanged(GListModel* toplevels, guint position, guint removed, guint added,
                               gpointer self);
  static gboolean keyPressed(GtkEventControllerKey* keys, guint keyval, guint keycode,
                             GdkModifierType state, gpointer self);
  bool isDialog(GtkWindow* window) const;
  void watch(GtkWindow* window);

  GtkWindow* main_;
  std::function<void()> quit_;
  AcceleratorKey quitKey_{"<Control>q"};
  GListModel* toplevels_;
  // The key controllers given to windows, which own them too.
  std::vector<GObjectPtr<GtkEventController>> keys_;
};

}  // namespace quill
