#pragma once

#include <webkit/webkit.h>

#include <deque>
#include <functional>
#include <string>

#include "host/event_sender.h"

namespace quill {

// The dialogs a tile's page raises (alert, confirm, prompt, the leave-page question, the file and
// colour choosers, a list's popup) take the keyboard only in the tile the user is in. One raised
// while the user is elsewhere waits in its tile, which says so ("pageDialogWaiting"), and shows
// once the user goes there; a list's popup is closed instead, since it belongs to the place the
// list had when it opened. The page waiting on its dialog is not hung: the caller tells the hang
// probe before asking here.
class PageDialogHold {
 public:
  PageDialogHold(WebKitWebView* view, std::string tileId, EventSender send,
                 std::function<bool()> tileActive);
  // Answers what still waits as the user's dismissal would.
  ~PageDialogHold();
  PageDialogHold(const PageDialogHold&) = delete;
  PageDialogHold& operator=(const PageDialogHold&) = delete;

  // Each answers whether it has taken the request (false: WebKit goes on with its own handler).
  bool scriptDialog(WebKitScriptDialog* dialog);
  bool fileChooser(WebKitFileChooserRequest* request);
  bool colourChooser(WebKitColorChooserRequest* request);
  bool optionMenu(WebKitOptionMenu* menu);
  // The user went to the tile: what waits shows, in the order the page raised it.
  void tileActivated();
  bool waiting() const { return !held_.empty(); }

 private:
  enum class Kind { script, file, colour };
  struct Held {
    Kind kind;
    std::function<void()> show;
    // Unseen: answered as dismissed.
    std::function<void()> refuse;
  };
  // False when one of its kind already waits: the page asks again once it is answered.
  bool hold(Held held);
  void raiseAgain(const char* signal, gpointer request);
  void setWaiting(bool waiting);

  WebKitWebView* view_;
  std::string tileId_;
  EventSender send_;
  std::function<bool()> tileActive_;
  std::deque<Held> held_;
  bool reportedWaiting_ = false;
};

}  // namespace quill
