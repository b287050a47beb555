#include "host/page_dialog_hold.h"

#include <memory>

#include "base/channel/webview_events.h"

namespace quill {
namespace {

// One reference to what waits, given back however the wait ends.
template <typename T>
std::shared_ptr<T> keepObject(T* object) {
  return std::shared_ptr<T>(static_cast<T*>(g_object_ref(object)), g_object_unref);
}

std::shared_ptr<WebKitScriptDialog> keepDialog(WebKitScriptDialog* dialog) {
  return std::shared_ptr<WebKitScriptDialog>(webkit_script_dialog_ref(dialog),
                                             webkit_script_dialog_unref);
}

}  // namespace

PageDialogHold::PageDialogHold(WebKitWebView* view, std::string tileId, EventSender send,
                               std::function<bool()> tileActive)
    : view_(view),
      tileId_(std::move(tileId)),
      send_(std::move(send)),
      tileActive_(std::move(tileActive)) {}

PageDialogHold::~PageDialogHold() {
  for (Held& held : std::exchange(held_, {})) held.refuse();
  // The tile may get a new view.
  setWaiting(false);
}

bool PageDialogHold::scriptDialog(WebKitScriptDialog* dialog) {
  if (tileActive_()) return false;
  auto kept = keepDialog(dialog);
  // A page's script waits on its dialog, so a second one comes only from another frame of it.
  const bool held = hold({Kind::script, [this, kept] { raiseAgain("script-dialog", kept.get()); },
                          [kept] { webkit_script_dialog_close(kept.get()); }});
  if (!held) webkit_script_dialog_close(dialog);
  return true;
}

bool PageDialogHold::fileChooser(WebKitFileChooserRequest* request) {
  if (tileActive_()) return false;
  auto kept = keepObject(request);
  const bool held = hold({Kind::file, [this, kept] { raiseAgain("run-file-chooser", kept.get()); },
                          [kept] { webkit_file_chooser_request_cancel(kept.get()); }});
  if (!held) webkit_file_chooser_request_cancel(request);
  return true;
}

bool PageDialogHold::colourChooser(WebKitColorChooserRequest* request) {
  if (tileActive_()) return false;
  auto kept = keepObject(request);
  const bool held =
      hold({Kind::colour, [this, kept] { raiseAgain("run-color-chooser", kept.get()); },
            [kept] { webkit_color_chooser_request_cancel(kept.get()); }});
  if (!held) webkit_color_chooser_request_cancel(request);
  return true;
}

bool PageDialogHold::optionMenu(WebKitOptionMenu* menu) {
  if (tileActive_()) return false;
  webkit_option_menu_close(menu);
  return true;
}

void PageDialogHold::tileActivated() {
  if (held_.empty()) return;
  // Shown, each is answered by the user; a show may bring a new request of the page (a second
  // dialog once the first is answered), which finds the tile active.
  std::deque<Held> shown = std::exchange(held_, {});
  setWaiting(false);
  for (Held& held : shown) held.show();
}

// As the page raised it, now in the active tile: every handler sees it as it would have then.
void PageDialogHold::raiseAgain(const char* signal, gpointer request) {
  gboolean handled = FALSE;
  g_signal_emit_by_name(view_, signal, request, &handled);
}

bool PageDialogHold::hold(Held held) {
  for (const Held& waiting : held_) {
    if (waiting.kind == held.kind) return false;
  }
  held_.push_back(std::move(held));
  setWaiting(true);
  return true;
}

void PageDialogHold::setWaiting(bool waiting) {
  if (reportedWaiting_ == waiting) return;
  reportedWaiting_ = waiting;
  send_(PageDialogWaiting::kEvent, PageDialogWaiting{tileId_, waiting}.encode());
}

}  // namespace quill
