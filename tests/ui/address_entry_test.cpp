#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>
#include <vector>

#include "core/app/address_host_span.h"
#include "core/app/completion_index.h"
#include "core/app/completion_rows.h"
#include "main_loop_wait.h"
#include "ui/tiles/address_entry.h"
#include "widget_search.h"
#include "xdotool.h"

namespace quill {
namespace {

using testing::iterateUntil;
using testing::xdotool;

// How far the field's text is scrolled to the left, in pixels.
int scrollOffset(AddressEntry& entry) {
  int offset = -1;
  g_object_get(gtk_editable_get_delegate(GTK_EDITABLE(entry.gobj())), "scroll-offset", &offset,
               nullptr);
  return offset;
}

// Where the first `codePoints` characters of the field's text end, in pixels from its start.
int widthOfStart(AddressEntry& entry, int codePoints) {
  const std::string text = entry.get_text();
  const char* end = g_utf8_offset_to_pointer(text.c_str(), codePoints);
  GtkWidget* shown = GTK_WIDGET(gtk_editable_get_delegate(GTK_EDITABLE(entry.gobj())));
  PangoLayout* layout =
      gtk_widget_create_pango_layout(shown, std::string(text.c_str(), end).c_str());
  int width = 0;
  pango_layout_get_pixel_size(layout, &width, nullptr);
  g_object_unref(layout);
  return width;
}

// The address field alone in a real window, completing over a real completion index and driven
// by real key events.
class AddressEntryTest : public ::testing::Test {
 protected:
  AddressEntryTest() {
    // Three of the addresses contain "example" and the fourth does not, so typing "example" lists
    // three suggestions and typing "other" lists one.
    completions.rebuild({{"https://example.com/one", 3, 0},
                         {"https://example.org/two", 2, 0},
                         {"https://example.net/three", 1, 0},
                         {"https://other.test/", 1, 0}});
    window.set_default_size(600, 80);
    window.set_child(entry);
    window.present();
  }
  ~AddressEntryTest() override {
    // The field is a plain member, not a widget managed by the window, so it is detached before
    // the window is destroyed.
    window.unset_child();
    window.destroy();
  }

  // Empties the focused field and types the text, until its suggestions are showing.
  bool typeIntoEmptyField(const std::string& text) {
    entry.grab_focus();
    // Text left from an earlier case would be mixed with what is typed now, so the field is
    // emptied first.
    entry.set_text("");
    if (!xdotool({"type", text})) return false;
    return iterateUntil(
        [&] { return std::string(entry.get_text()) == text && entry.suggestionsShown(); });
  }

  CompletionIndex completions;
  std::vector<std::string> submitted;
  AddressEntry entry{{[this](const std::string& text) { return completions.suggestions(text); },
                      [this](const std::string& text) { submitted.push_back(text); },
                      {},
                      {},
                      {}}};
  Gtk::Window window;
};

TEST_F(AddressEntryTest, ArrowKeysWalkTheSuggestionsAndEnterSubmitsTheHighlightedOneOrTheText) {
  ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }))
      << "the window manager gave no focus";
  // With three suggestions the highlight goes one, two, three and back to one, so four Downs
  // submit the first address. Up from the first returns to the typed text. Typing a period after
  // two Downs extends "example", not the highlighted address.
  struct Case {
    std::vector<std::string> keys;
    std::string submitted;
  } cases[] = {
      {{"Return"}, "example"},
      {{"Down", "Return"}, "https://example.com/one"},
      {{"Down", "Down", "Return"}, "https://example.org/two"},
      {{"Down", "Down", "Down", "Down", "Return"}, "https://example.com/one"},
      {{"Down", "Down", "Up", "Return"}, "https://example.com/one"},
      {{"Down", "Up", "Return"}, "example"},
      {{"Up", "Down", "Return"}, "https://example.com/one"},
      {{"Down", "Down", "period", "Return"}, "example."},
  };
  for (const Case& c : cases) {
    const std::string keys = ::testing::PrintToString(c.keys);
    ASSERT_TRUE(typeIntoEmptyField("example")) << keys;
    ASSERT_EQ(entry.suggestions().size(), 3u) << keys;
    // The vector outlives a case, so it is emptied before the keys are sent; the wait below then
    // sees this case's submission alone.
    submitted.clear();
    std::vector<std::string> arguments{"key"};
    arguments.insert(arguments.end(), c.keys.begin(), c.keys.end());
    ASSERT_TRUE(xdotool(arguments)) << keys;
    ASSERT_TRUE(iterateUntil([&] { return !submitted.empty(); })) << keys;
    EXPECT_EQ(submitted, std::vector<std::string>{c.submitted}) << keys;
    EXPECT_FALSE(entry.suggestionsShown()) << keys << ": submitting closes the list";
  }
}

TEST_F(AddressEntryTest, FollowsItsModelAndReportsWhatTheUserDoes) {
  ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }))
      << "the window manager gave no focus";
  auto field = std::make_shared<AddressFieldModel>("https://start.test/");
  entry.bind(field);
  EXPECT_EQ(entry.get_text(), "https://start.test/");

  field->requestFocus();
  field->selectAll();
  ASSERT_TRUE(iterateUntil([&] { return entry.fieldHasFocus(); }))
      << "a focus wish takes the focus";
  int start = 0, end = 0;
  ASSERT_TRUE(entry.get_selection_bounds(start, end));
  EXPECT_EQ(end - start, static_cast<int>(field->text().size()));

  ASSERT_TRUE(xdotool({"type", "other"}));
  ASSERT_TRUE(iterateUntil([&] { return field->text() == "other"; }))
      << "typing replaces the selection";
  EXPECT_EQ(entry.suggestions(), std::vector<std::string>{"https://other.test/"});

  field->setText("https://set.by.model/");
  EXPECT_EQ(entry.get_text(), "https://set.by.model/");
  field->unfocus();
  ASSERT_TRUE(iterateUntil([&] { return !entry.fieldHasFocus(); }));
  EXPECT_FALSE(entry.suggestionsShown());
  EXPECT_TRUE(iterateUntil([&] { return scrollOffset(entry) == 0; }))
      << "leaving the field shows the address from its start";

  entry.grab_focus();
  ASSERT_TRUE(iterateUntil([&] { return field->hasFocus(); }))
      << "the user's focus reaches the model";
}

// A subdomain made long enough to push the site's domain out of a narrow field: unfocused, the
// field shows the end of the host, its registrable domain whole, however the address arrives.
TEST(AddressEntryHost, ANarrowFieldKeepsTheRegistrableDomainInView) {
  Gtk::Window window;
  window.set_default_size(260, 60);
  AddressEntry entry{
      {[](const std::string&) { return std::vector<std::string>{}; }, {}, {}, {}, {}}};
  // Where the focus goes instead: the window would give it to the field.
  Gtk::Button elsewhere("x");
  Gtk::Box box;
  box.append(entry);
  box.append(elsewhere);
  window.set_child(box);
  const std::string spoof =
      "https://accounts.example.com.sign-in.secure-session.verify.attacker.co.uk/login";
  auto field = std::make_shared<AddressFieldModel>(spoof);
  entry.bind(field);
  window.present();
  GtkWidget* shown = GTK_WIDGET(gtk_editable_get_delegate(GTK_EDITABLE(entry.gobj())));
  ASSERT_TRUE(iterateUntil([&] { return window.is_active() && gtk_widget_get_width(shown) > 0; }));
  elsewhere.grab_focus();
  const auto domainInView = [&] {
    const std::optional<AddressHostSpan> span = AddressHostSpan::of(entry.get_text());
    if (!span) return false;
    const int offset = scrollOffset(entry);
    const int width = gtk_widget_get_width(shown);
    return offset > 0 && widthOfStart(entry, span->registrableStart) >= offset &&
           widthOfStart(entry, span->hostEnd) <= offset + width;
  };
  ASSERT_LT(gtk_widget_get_width(shown), widthOfStart(entry, static_cast<int>(spoof.size())))
      << "the field is too narrow for the address";
  EXPECT_TRUE(iterateUntil(domainInView)) << "shown first";

  field->setText("https://a-very-long-subdomain-chosen-to-hide.the-real-site.example.org/x/y");
  EXPECT_TRUE(iterateUntil(domainInView)) << "a new address";

  for (const bool byApp : {false, true}) {
    entry.grab_focus();
    ASSERT_TRUE(iterateUntil([&] { return entry.fieldHasFocus(); }));
    entry.set_position(0);
    if (byApp)
      field->unfocus();
    else
      elsewhere.grab_focus();
    ASSERT_TRUE(iterateUntil([&] { return !entry.fieldHasFocus(); }));
    EXPECT_TRUE(iterateUntil(domainInView)) << "after the user was in the field " << byApp;
  }
  window.unset_child();
  window.destroy();
}

TEST_F(AddressEntryTest, TakingTheFocusOpensNoListUntilTheUserTypesOrPressesDown) {
  ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }))
      << "the window manager gave no focus";
  auto field = std::make_shared<AddressFieldModel>("https://example");
  entry.bind(field);
  field->requestFocus();
  field->selectAll();
  ASSERT_TRUE(iterateUntil([&] { return entry.fieldHasFocus(); }));
  EXPECT_FALSE(entry.suggestionsShown()) << "the list would open with the focus";

  ASSERT_TRUE(xdotool({"key", "Down"}));
  ASSERT_TRUE(iterateUntil([&] { return entry.suggestionsShown(); }));
  EXPECT_EQ(entry.suggestions().size(), 3u);
  submitted.clear();
  ASSERT_TRUE(xdotool({"key", "Return"}));
  ASSERT_TRUE(iterateUntil([&] { return !submitted.empty(); }));
  EXPECT_EQ(submitted, std::vector<std::string>{"https://example.com/one"});
}

// The rows as the address field shows them: the bookmark first with its star, each with its
// title beside its address and the typed text in bold, and the search last.
class AddressRowsTest : public AddressEntryTest {
 protected:
  AddressRowsTest() {
    window.unset_child();
    window.set_child(rowsEntry);
  }
  std::vector<Bookmark> bookmarks = {
      {1, ProfileId(1), "https://kept.test/", "Kept <Example> page", {}, {}, 0}};
  AddressEntry rowsEntry{{[](const std::string&) { return std::vector<std::string>{}; },
                          [this](const std::string& text) { submitted.push_back(text); },
                          {},
                          {},
                          {},
                          [this](const std::string& text) {
                            return CompletionRows::build(text, bookmarks,
                                                         {{"https://example.com/one", "One"}},
                                                         "https://search.test/?q=%s", 8);
                          }}};
};

TEST_F(AddressRowsTest, RowsShowTitlesMarksAndTheSearchLast) {
  ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }));
  rowsEntry.grab_focus();
  ASSERT_TRUE(xdotool({"type", "example"}));
  ASSERT_TRUE(iterateUntil([&] {
    return std::string(rowsEntry.get_text()) == "example" && rowsEntry.suggestionsShown();
  }));
  EXPECT_EQ(rowsEntry.suggestions(),
            (std::vector<std::string>{"https://kept.test/", "https://example.com/one",
                                      "https://search.test/?q=example"}));
  Gtk::Label* title = testing::findLabel(rowsEntry, "Kept <Example> page");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(std::string(title->get_label()), "Kept &lt;<b>Example</b>&gt; page");
  EXPECT_NE(testing::findLabel(rowsEntry, "\u2605"), nullptr) << "the bookmark's star";
  EXPECT_NE(testing::findLabel(rowsEntry, "Search for \u201Cexample\u201D"), nullptr);
  EXPECT_NE(testing::findLabel(rowsEntry, "Test"), nullptr) << "the engine's name";
  ASSERT_TRUE(xdotool({"key", "Down", "Down", "Down", "Return"}));
  ASSERT_TRUE(iterateUntil([&] { return !submitted.empty(); }));
  EXPECT_EQ(submitted.back(), "https://search.test/?q=example") << "the last row searches";
}

}  // namespace
}  // namespace quill
