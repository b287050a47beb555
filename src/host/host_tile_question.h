#pragma once

#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>
#include <vector>

#include "base/async/event_loop.h"
#include "base/utils/deliberate_answer_gate.h"

namespace quill {

// A question the host asks inside a tile, above its page, in the look of the tile's own
// questions: a message, a line of detail and the answers as buttons, the suggested one last.
// It does not take the keyboard. Escape while it has the focus is the `dismiss` answer. It
// takes no press until it has stood still for a moment (see DeliberateAnswerGate), so a page
// cannot make it catch a click or key aimed at the page.
class HostTileQuestion {
 public:
  struct Action {
    std::string label;
    std::function<void()> run;
    bool suggested = false;
  };

  explicit HostTileQuestion(const EventLoop& loop) : gate_(loop) {}
  ~HostTileQuestion();
  HostTileQuestion(const HostTileQuestion&) = delete;
  HostTileQuestion& operator=(const HostTileQuestion&) = delete;

  // Shows the question above the page, in place of one shown before; false when the page is
  // in no tile.
  bool ask(GtkWidget* page, const std::string& message, const std::string& detail,
           std::vector<Action> actions, std::function<void()> dismiss);
  void clear();
  bool asking() const { return bar_ != nullptr; }
  bool settled() const { return gate_.settled(); }

  // For tests.
  Gtk::Label* message() const { return message_; }
  Gtk::Label* detail() const { return detail_; }
  Gtk::Button* button(const std::string& label) const;

 private:
  void answer(const std::function<void()>& run);

  DeliberateAnswerGate gate_;
  Gtk::Box* bar_ = nullptr;
  Gtk::Label* message_ = nullptr;
  Gtk::Label* detail_ = nullptr;
  std::vector<Gtk::Button*> buttons_;
  std::function<void()> dismiss_;
  sigc::connection barGone_;
};

}  // namespace quill
