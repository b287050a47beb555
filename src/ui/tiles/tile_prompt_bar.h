#pragma once

#include <gdk/gdk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>
#include <vector>

#include "base/async/event_loop.h"
#include "base/utils/deliberate_answer_gate.h"
#include "base/utils/gobject_ptr.h"
#include "ui/controls/reflow_box.h"

namespace quill {

// A question shown inside a tile, above its page: a message, a line of detail and the
// answers as buttons, the suggested one last. It never takes the keyboard focus by itself, so
// a question for a tile the user is not in waits there. Closing it (its close button, or
// Escape while it has the focus) is the `dismiss` answer. Its buttons take no press until the
// question has stood still for a moment (see DeliberateAnswerGate), timed on `loop`.
class TilePromptBar : public Gtk::Box {
 public:
  struct Action {
    std::string label;
    std::function<void()> run;
    bool suggested = false;
  };

  explicit TilePromptBar(const EventLoop& loop);
  ~TilePromptBar() override;

  // Shows the question; the same question again changes nothing (a button keeps its focus).
  // `dismissed` says what closing it means, for the close button's tooltip.
  void ask(const std::string& message, const std::string& detail, std::vector<Action> actions,
           std::function<void()> dismiss, const std::string& dismissed);
  void clear();
  bool asking() const { return get_visible(); }
  // Where the keyboard goes when the bar closes while it has it: left to GTK, the focus would
  // move on to the next tile, which then becomes the active one.
  void setFocusOnClose(std::function<void()> focus) { focusOnClose_ = std::move(focus); }

  // For tests.
  Gtk::Label& message() { return message_; }
  std::string messageText() const { return message_.get_text(); }
  Gtk::Label& detail() { return detail_; }
  Gtk::Button* actionButton(const std::string& label);
  Gtk::Button& closeButton() { return close_; }

 private:
  static constexpr int kReadableTextWidth = 240;
  Gtk::Box texts_{Gtk::Orientation::VERTICAL, 0};
  Gtk::Label message_;
  Gtk::Label detail_;
  // The text with the answers beside it, or under it in a narrow tile.
  ReflowBox content_{texts_, kReadableTextWidth};
  Gtk::Button close_;
  void answer(std::size_t index);
  bool hasFocusInside();
  void holdPressesUntilSettled();
  void watchKeysOfWindow();
  void stopWatchingKeysOfWindow();
  void watchPlace();
  void stopWatchingPlace();
  // The buttons' places in the window: a change means the question moved.
  std::string place();
  static void painted(GdkFrameClock* clock, gpointer self);

  std::vector<Gtk::Button*> actionButtons_;
  std::vector<std::function<void()>> runs_;
  sigc::connection pendingAnswer_;
  std::function<void()> dismiss_;
  std::function<void()> focusOnClose_;
  std::string shown_;

  DeliberateAnswerGate gate_;
  // On the window, so that keys held since before the question appeared are known.
  Glib::RefPtr<Gtk::EventControllerKey> windowKeys_;
  GObjectPtr<GdkFrameClock> frameClock_;
  gulong paintedHandler_ = 0;
  std::string place_;
};

}  // namespace quill
