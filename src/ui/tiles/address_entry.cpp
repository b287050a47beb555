/*
 * Keeps a tile's entry and its AddressFieldModel in step and runs the completion list under the
 * entry. The user's edits go through onTextChanged to the model and on to updateSuggestions, while
 * the model's changes come back through followField; updatingEntry_ is raised on both paths so
 * that neither answers the other. updateSuggestions rebuilds rows_, suggestions_ and the list
 * widgets together, so one index, also used by highlighted_, fits all three. hasFocus_ separates
 * the plain field being edited from the resting one that shows its host.
 */
#include "ui/tiles/address_entry.h"

#include <glib.h>
#include <glib/gi18n.h>
#include <gtkmm/box.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/label.h>
#include <gtkmm/root.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "core/app/address_host_span.h"

namespace quill {
namespace {

// How strongly the address around the registrable domain is drawn (of 65535).
constexpr guint16 kFaintAlpha = 36000;

// Takes code points, but Pango attributes count bytes, so both ends are converted: in "bücher",
// code point 2 is byte 3 because "ü" takes two bytes. The end is exclusive, and the caller owns
// the attribute until a list takes it.
PangoAttribute* faint(const std::string& text, int fromCodePoint, int toCodePoint) {
  PangoAttribute* attribute = pango_attr_foreground_alpha_new(kFaintAlpha);
  const char* start = text.c_str();
  attribute->start_index =
      static_cast<guint>(g_utf8_offset_to_pointer(start, fromCodePoint) - start);
  attribute->end_index = static_cast<guint>(g_utf8_offset_to_pointer(start, toCodePoint) - start);
  return attribute;
}

// Passes the length along because a string_view need not end in a null byte.
std::string escaped(std::string_view text) {
  char* escapedText = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
  std::string result(escapedText);
  g_free(escapedText);
  return result;
}

// The text with the typed text's places in bold.
std::string markedText(const std::string& text, const std::vector<TextMark>& marks) {
  std::string markup;
  // The end of the last mark used, in bytes. For "quill docs" with a mark at 0 of length 5, the
  // loop adds a bold "quill", `at` becomes 5 and the return adds a plain " docs".
  std::size_t at = 0;
  for (const TextMark& mark : marks) {
    // Marks must come in ascending order: one that starts before `at` is skipped, as the unsigned
    // mark.start - at would wrap round and repeat text. One that runs past the end is skipped too.
    if (mark.start < at || mark.start + mark.length > text.size()) continue;
    markup += escaped(std::string_view(text).substr(at, mark.start - at));
    markup += "<b>" + escaped(std::string_view(text).substr(mark.start, mark.length)) + "</b>";
    at = mark.start + mark.length;
  }
  return markup + escaped(std::string_view(text).substr(at));
}

Gtk::Label& rowLabel(const std::string& text, const std::vector<TextMark>& marks) {
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_markup(markedText(text, marks));
  label->set_xalign(0);
  // A long title or address is cut short instead of widening the list.
  label->set_ellipsize(Pango::EllipsizeMode::END);
  return *label;
}

}  // namespace

AddressEntry::AddressEntry(Callbacks callbacks) : callbacks_(std::move(callbacks)) {
  set_placeholder_text(_("Enter URL"));
  set_hexpand(true);
  // Small tiles narrow the field rather than grow wider than their place; it still shows the
  // start of the address.
  set_width_chars(6);
  set_input_purpose(Gtk::InputPurpose::URL);
  signal_changed().connect([this] { onTextChanged(); });
  signal_activate().connect([this] { onActivate(); });
  trackFocus();
  handleArrowKeys();
  buildSuggestionList();
}

// The listener captures `this`, so a model that outlives the entry must not keep it. The popover
// was attached with set_parent, which GTK expects to be undone before the parent goes.
AddressEntry::~AddressEntry() {
  if (field_) field_->removeListener(fieldListener_);
  popover_.unparent();
}

void AddressEntry::buildSuggestionList() {
  list_.set_selection_mode(Gtk::SelectionMode::NONE);
  list_.signal_row_activated().connect(
      [this](Gtk::ListBoxRow* row) { chooseSuggestion(row->get_index()); });
  popover_.set_child(list_);
  popover_.set_parent(*this);
  // An autohiding popover would take the input for itself; typing has to go on in the entry while
  // the list is open.
  popover_.set_autohide(false);
  popover_.set_has_arrow(false);
  popover_.set_position(Gtk::PositionType::BOTTOM);
  popover_.set_can_focus(false);
}

void AddressEntry::trackFocus() {
  auto focus = Gtk::EventControllerFocus::create();
  focus->signal_enter().connect([this] { onFocusEnter(); });
  focus->signal_leave().connect([this] { onFocusLeave(); });
  add_controller(focus);
}

// Before the entry itself: its own arrow-key handling would move the cursor.
void AddressEntry::handleArrowKeys() {
  auto keys = Gtk::EventControllerKey::create();
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  // Connected ahead of the default handler (the false), so that returning true stops the key
  // before the entry sees it.
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType) { return onKey(keyval); }, false);
  add_controller(keys);
}

void AddressEntry::size_allocate_vfunc(int width, int height, int baseline) {
  Gtk::Entry::size_allocate_vfunc(width, height, baseline);
  // A popover stays where it was put until its parent places it again.
  if (popover_.get_visible()) popover_.present();
}

void AddressEntry::bind(std::shared_ptr<AddressFieldModel> field) {
  if (!field || field == field_) return;
  if (field_) field_->removeListener(fieldListener_);
  field_ = std::move(field);
  fieldListener_ = field_->addListener([this] { followField(); });
  // Keeps onTextChanged from reporting the model's own text back as typed and from looking up
  // suggestions for it.
  updatingEntry_ = true;
  set_text(field_->text());
  updatingEntry_ = false;
  showHostOfAddress();
}

void AddressEntry::followField() {
  if (updatingEntry_) return;
  updatingEntry_ = true;
  // Setting equal text again would lose the cursor's place.
  if (std::string(get_text()) != field_->text()) set_text(field_->text());
  // A negative start means there is no selection to apply.
  if (field_->selectionStart() >= 0)
    select_region(field_->selectionStart(), field_->selectionEnd());
  // These focus moves are made under updatingEntry_, so the focus handlers do not report them to
  // the model as the user's doing.
  if (field_->hasFocus() && !hasFocus_) {
    grab_focus();
  } else if (!field_->hasFocus() && hasFocus_) {
    if (auto* root = get_root()) gtk_root_set_focus(root->gobj(), nullptr);
  }
  updatingEntry_ = false;
  showHostOfAddress();
}

// The field scrolls to keep its cursor in view, focused or not: an unfocused field's hidden
// cursor goes to the start, then to the end of the host, so the field scrolls only as far as
// the host needs.
void AddressEntry::showHostOfAddress() {
  // Moving the cursor here would disturb an edit in progress.
  if (hasFocus_) return;
  const std::string text = get_text();
  const std::optional<AddressHostSpan> span = AddressHostSpan::of(text);
  set_position(0);
  if (span) set_position(span->hostEnd);
  PangoAttrList* attributes = pango_attr_list_new();
  // With registrableStart 12, hostEnd 23 and 25 code points of text, 0 to 12 and 23 to 25 turn
  // faint. Without a span the list stays empty, which clears earlier marks.
  if (span) {
    pango_attr_list_insert(attributes, faint(text, 0, span->registrableStart));
    const int end = static_cast<int>(g_utf8_strlen(text.c_str(), -1));
    pango_attr_list_insert(attributes, faint(text, span->hostEnd, end));
  }
  gtk_entry_set_attributes(gobj(), attributes);
  // The entry holds its own reference to the list, so this one is dropped.
  pango_attr_list_unref(attributes);
}

// Takes effect the next time showSuggestions sizes the popover.
void AddressEntry::setBarWidth(int width) {
  barWidth_ = width;
}

void AddressEntry::onTextChanged() {
  if (updatingEntry_) return;
  if (field_) {
    updatingEntry_ = true;
    field_->textEditedByUser(get_text(), get_position());
    updatingEntry_ = false;
  }
  // Editing leaves the list, so Enter submits the new text and not a row picked for the old one.
  resetAutocompleteNavigation();
  updateSuggestions();
}

void AddressEntry::onActivate() {
  // onFocusLeave closes the list without resetting the highlight, so a highlight counts only while
  // the list is visible.
  if (autocompleteNavigated_ && popover_.get_visible() && highlighted_ >= 0) {
    chooseSuggestion(highlighted_);
  } else {
    submit(get_text());
  }
}

void AddressEntry::onFocusEnter() {
  hasFocus_ = true;
  // Typing moves the text under the marks: the field is plain while it is edited.
  PangoAttrList* plain = pango_attr_list_new();
  gtk_entry_set_attributes(gobj(), plain);
  pango_attr_list_unref(plain);
  if (field_ && !updatingEntry_) field_->focusChangedByUser(true);
  resetAutocompleteNavigation();
  // The list opens on typing (or the arrow keys), never on the focus alone: a tile that takes
  // the focus would cover its neighbours with it.
  suggestions_.clear();
  popover_.popdown();
  if (callbacks_.onFocusChange) callbacks_.onFocusChange();
}

void AddressEntry::onFocusLeave() {
  // When the app takes the focus away, its model says so first.
  const bool leftByUser = field_ && field_->hasFocus();
  // Cleared before showHostOfAddress, which does nothing for a focused field.
  hasFocus_ = false;
  if (field_ && !updatingEntry_) field_->focusChangedByUser(false);
  popover_.popdown();
  showHostOfAddress();
  if (callbacks_.onFocusChange) callbacks_.onFocusChange();
  // Switching to another window and back keeps what was typed.
  const auto* window = dynamic_cast<Gtk::Window*>(get_root());
  if (leftByUser && window && window->is_active() && callbacks_.onLeftByUser)
    callbacks_.onLeftByUser();
}

bool AddressEntry::onKey(guint keyval) {
  if (keyval == GDK_KEY_Escape) {
    popover_.popdown();
    resetAutocompleteNavigation();
    if (callbacks_.onCancel) callbacks_.onCancel();
    return true;
  }
  // Down opens the list of a field the user has not typed in yet.
  if (keyval == GDK_KEY_Down && suggestions_.empty())
    suggestions_ = callbacks_.suggestionsFor(get_text());
  const int count = static_cast<int>(suggestions_.size());
  if (keyval == GDK_KEY_Down) {
    // The first Down lands on row 0 and later ones wrap: from row 2 of 3, (2 + 1) % 3 gives 0.
    // With no rows the highlight is -1 and Enter submits the text.
    if (!autocompleteNavigated_) {
      autocompleteNavigated_ = true;
      highlighted_ = count > 0 ? 0 : -1;
    } else if (count > 0) {
      highlighted_ = (highlighted_ + 1) % count;
    }
    updateSuggestions();
    return true;
  }
  if (keyval == GDK_KEY_Up) {
    if (autocompleteNavigated_ && highlighted_ == 0) {
      resetAutocompleteNavigation();
      updateSuggestions();
    } else if (autocompleteNavigated_ && count > 0) {
      // Adding count keeps the remainder from going negative; from row 2 of 3 this gives (2 - 1 +
      // 3) % 3 = 1. Row 0 was handled above, where Up leaves the list.
      highlighted_ = (highlighted_ - 1 + count) % count;
      updateSuggestions();
    }
    return true;
  }
  return false;
}

void AddressEntry::updateSuggestions() {
  if (callbacks_.rowsFor) {
    rows_ = callbacks_.rowsFor(get_text());
  } else {
    rows_.clear();
    for (const std::string& url : callbacks_.suggestionsFor(get_text()))
      rows_.push_back({CompletionRow::Kind::history, url, "", url});
  }
  // Keeps the order of rows_, as chooseSuggestion looks up the clicked row's index here.
  suggestions_.clear();
  for (const CompletionRow& row : rows_) suggestions_.push_back(row.url);
  while (Gtk::Widget* row = list_.get_first_child()) list_.remove(*row);
  for (std::size_t i = 0; i < rows_.size(); ++i)
    list_.append(makeRow(rows_[i], autocompleteNavigated_ && static_cast<int>(i) == highlighted_));
  showSuggestions();
}

Gtk::Widget& AddressEntry::makeRow(const CompletionRow& row, bool highlighted) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  box->set_margin(4);
  box->add_css_class("quill-suggestion");
  if (highlighted) box->add_css_class("highlighted");
  auto* icon = Gtk::make_managed<Gtk::Label>(row.kind == CompletionRow::Kind::bookmark ? "\u2605"
                                             : row.kind == CompletionRow::Kind::search ? "\u2315"
                                                                                       : "");
  // The fixed width lines up the text of rows with and without an icon.
  icon->set_size_request(14, -1);
  icon->set_tooltip_text(row.kind == CompletionRow::Kind::bookmark ? _("Bookmark") : "");
  box->append(*icon);
  if (!row.title.empty()) {
    Gtk::Label& title = rowLabel(row.title, row.titleMarks);
    title.set_hexpand(row.detail.empty());
    box->append(title);
  }
  Gtk::Label& detail = rowLabel(row.detail, row.detailMarks);
  detail.set_hexpand(true);
  if (!row.title.empty()) detail.add_css_class("dim-label");
  box->append(detail);
  return *box;
}

void AddressEntry::showSuggestions() {
  if (hasFocus_ && !suggestions_.empty()) {
    // The default bar width of 1000 gives 976, capped at 520; 300 gives 276; 200 gives 176, raised
    // to 240.
    popover_.set_size_request(std::clamp(barWidth_ - 24, 240, 520), -1);
    popover_.popup();
  } else {
    popover_.popdown();
  }
}

void AddressEntry::resetAutocompleteNavigation() {
  autocompleteNavigated_ = false;
  highlighted_ = -1;
}

void AddressEntry::chooseSuggestion(int index) {
  if (index < 0 || index >= static_cast<int>(suggestions_.size())) return;
  // A copy, because set_text runs onTextChanged, which rebuilds suggestions_ and would leave a
  // reference dangling.
  const std::string url = suggestions_[static_cast<std::size_t>(index)];
  set_text(url);
  set_position(-1);
  submit(url);
}

void AddressEntry::submitText() {
  submit(get_text());
}

void AddressEntry::submit(const std::string& text) {
  // Closed here even after a choice from the list, since setting the chosen text may just have
  // opened it again.
  popover_.popdown();
  resetAutocompleteNavigation();
  if (callbacks_.onSubmit) callbacks_.onSubmit(text);
}

}  // namespace quill
