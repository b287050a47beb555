#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/searchentry.h>

#include <functional>
#include <memory>
#include <string>

#include "core/page/find_bar_model.h"

namespace quill {

// A tile's find bar: the search field, the match count ("3 of 17"), previous and next, close.
// Enter and Shift+Enter step through the matches.
class FindBar : public Gtk::Box {
 public:
  struct Actions {
    std::function<void(const std::string& query)> queryChanged;
    std::function<void(FindDirection direction)> step;
    std::function<void()> close;
  };

  explicit FindBar(Actions actions);
  ~FindBar() override;

  // Shows the model's state; takes the keys when the model asks for them.
  void show(const std::shared_ptr<FindBarModel>& model);

  // For tests.
  Gtk::SearchEntry& entry() { return entry_; }
  Gtk::Label& status() { return status_; }
  Gtk::Button& nextButton() { return next_; }
  Gtk::Button& previousButton() { return previous_; }

 private:
  void takeFocus(const std::shared_ptr<FindBarModel>& model);

  Actions actions_;
  Gtk::SearchEntry entry_;
  Gtk::Label status_;
  Gtk::Button previous_, next_, close_;
  // Set while the entry's text is set from the model, which is no edit of the user's.
  bool showing_ = false;
  // The user's edit waits out the field's pause before a search; meanwhile the model still holds
  // the query before it, which must not be put back over what was typed.
  bool editPending_ = false;
  sigc::connection pendingFocus_;
};

}  // namespace quill
