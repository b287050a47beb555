// The save dialog for "Save … As", on the toolkit's own chooser (no portal runs under the test's
// display, so GTK shows its dialog in the process).
#include "ui/downloads/save_file_chooser.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>

#include "main_loop_wait.h"
#include "temp_home.h"

namespace quill {
namespace {

using testing::iterateUntil;

// The chooser's own window, once it shows.
GtkWindow* shownChooser(Gtk::Window& parent) {
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    auto* window = static_cast<GtkWindow*>(g_list_model_get_item(toplevels, i));
    g_object_unref(window);
    if (window != parent.gobj() && GTK_IS_FILE_CHOOSER(window) &&
        gtk_widget_get_visible(GTK_WIDGET(window)))
      return window;
  }
  return nullptr;
}

TEST(SaveFileChooserTest, OffersTheNameInTheFolderAndAnswersWithTheChosenPathOrNone) {
  testing::TempHome home;
  const std::string folder = home.home() + "/Downloads";
  std::filesystem::create_directories(folder);
  Gtk::Window parent;
  parent.present();
  SaveFileChooser chooser(parent);
  for (const bool save : {false, true}) {
    std::optional<std::optional<std::string>> answer;
    chooser.choose("bars.png", folder, [&](std::optional<std::string> path) { answer = path; });
    GtkWindow* dialog = nullptr;
    ASSERT_TRUE(iterateUntil([&] { return (dialog = shownChooser(parent)) != nullptr; }));
    EXPECT_EQ(std::string(gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog))), "bars.png");
    std::optional<std::optional<std::string>> second;
    chooser.choose("other.png", folder, [&](std::optional<std::string> path) { second = path; });
    ASSERT_TRUE(second.has_value());
    EXPECT_FALSE(second->has_value()) << "one dialog at a time";

    // The chooser accepts a name only once it has read its folder.
    ASSERT_TRUE(iterateUntil([&] {
      GFile* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
      gchar* path = current ? g_file_get_path(current) : nullptr;
      const bool there = path && std::string(path) == folder;
      g_free(path);
      if (current) g_object_unref(current);
      return there;
    }));
    gtk_dialog_response(GTK_DIALOG(dialog), save ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(iterateUntil([&] { return answer.has_value(); }));
    if (save) {
      EXPECT_EQ(answer->value_or(""), folder + "/bars.png");
    } else {
      EXPECT_FALSE(answer->has_value());
    }
    EXPECT_FALSE(chooser.open());
  }
  parent.destroy();
}

}  // namespace
}  // namespace quill
