#pragma once

#include <gtkmm/entry.h>
#include <gtkmm/listbox.h>
#include <gtkmm/popover.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app/address_field_model.h"
#include "core/app/completion_rows.h"

namespace quill {

// A tile's address field: an entry bound both ways to the tile's AddressFieldModel, with history
// completion in a list below it. Arrow down enters the list, arrow up on its first row leaves it;
// Enter submits the highlighted suggestion while in the list and the typed text otherwise;
// Escape cancels the edit. Unfocused, it keeps the end of the address's host in view, so that
// a long subdomain cannot push the site's domain out of a narrow field, and shows everything
// but the registrable domain fainter.
class AddressEntry : public Gtk::Entry {
 public:
  struct Callbacks {
    std::function<std::vector<std::string>(const std::string& text)> suggestionsFor;
    std::function<void(const std::string& text)> onSubmit;
    // The field gained or lost the keyboard focus.
    std::function<void()> onFocusChange;
    // Escape.
    std::function<void()> onCancel;
    // The user moved the focus elsewhere in the window (not the app taking it, nor another
    // window becoming active).
    std::function<void()> onLeftByUser;
    // The rows to show, with titles and marks; without it, suggestionsFor's addresses alone.
    std::function<std::vector<CompletionRow>(const std::string& text)> rowsFor = nullptr;
  };

  explicit AddressEntry(Callbacks callbacks);
  ~AddressEntry() override;

  // Follows this model from now on; the model already followed changes nothing.
  void bind(std::shared_ptr<AddressFieldModel> field);
  // The suggestion list is sized from the width of the bar the field sits in.
  void setBarWidth(int width);
  // Submits the text as it stands (the bar's Go button).
  void submitText();
  bool fieldHasFocus() const { return hasFocus_; }

  // What each row opens.
  const std::vector<std::string>& suggestions() const { return suggestions_; }
  const std::vector<CompletionRow>& rows() const { return rows_; }
  int highlightedIndex() const { return highlighted_; }
  bool suggestionsShown() const { return popover_.get_visible(); }

 protected:
  void size_allocate_vfunc(int width, int height, int baseline) override;

 private:
  void buildSuggestionList();
  void trackFocus();
  void handleArrowKeys();
  void onTextChanged();
  void onActivate();
  void onFocusEnter();
  void onFocusLeave();
  void followField();
  void showHostOfAddress();
  bool onKey(guint keyval);
  void updateSuggestions();
  Gtk::Widget& makeRow(const CompletionRow& row, bool highlighted);
  void showSuggestions();
  void resetAutocompleteNavigation();
  void chooseSuggestion(int index);
  void submit(const std::string& text);

  Callbacks callbacks_;
  std::shared_ptr<AddressFieldModel> field_;
  Observable::ListenerId fieldListener_ = 0;
  // Set while the entry is brought in line with the model, so the change is not echoed back.
  bool updatingEntry_ = false;
  bool hasFocus_ = false;
  Gtk::Popover popover_;
  Gtk::ListBox list_;
  std::vector<std::string> suggestions_;
  std::vector<CompletionRow> rows_;
  bool autocompleteNavigated_ = false;
  int highlighted_ = -1;
  int barWidth_ = 1000;
};

}  // namespace quill
