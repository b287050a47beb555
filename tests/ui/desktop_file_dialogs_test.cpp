// The desktop's file choosers as the page tools use them, on real GTK windows.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <optional>
#include <string>

#include "main_loop_wait.h"
#include "temp_home.h"
#include "ui/app/desktop_file_dialogs.h"

namespace quill {
namespace {

using testing::iterateUntil;

// The chooser GTK shows where no portal is asked for, found among the toplevels by its title.
GtkFileChooser* shownChooser(const char* title) {
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, i));
    g_object_unref(window);
    const char* shown = gtk_window_get_title(window);
    if (GTK_IS_FILE_CHOOSER(window) && gtk_widget_get_visible(GTK_WIDGET(window)) && shown &&
        std::string(shown) == title)
      return GTK_FILE_CHOOSER(window);
  }
  return nullptr;
}

class DesktopFileDialogsTest : public testing::TempHomeTest {
 protected:
  DesktopFileDialogsTest() { window.present(); }
  ~DesktopFileDialogsTest() override { window.destroy(); }

  template <typename T>
  std::optional<std::string> answered(Task<T>& task) {
    EXPECT_TRUE(iterateUntil([&] { return task.isReady(); }));
    return task.isReady() ? task.get() : std::nullopt;
  }

  Gtk::Window window;
};

TEST_F(DesktopFileDialogsTest, SaveStartsInTheFolderWithTheNameAndAnswersThePathOrNothing) {
  const std::string folder = tempHome.home() + "/Downloads";
  std::filesystem::create_directories(folder);
  DesktopFileDialogs dialogs(window);
  Task<std::optional<std::string>> chosen = dialogs.chooseSaveFile(folder, "Kestrel notes.mhtml");
  GtkFileChooser* chooser = nullptr;
  ASSERT_TRUE(iterateUntil([&] { return (chooser = shownChooser("Save Page")) != nullptr; }));
  // The dialog takes its folder once it has read it.
  GFile* current = nullptr;
  ASSERT_TRUE(
      iterateUntil([&] { return (current = gtk_file_chooser_get_current_folder(chooser)); }));
  gchar* path = g_file_get_path(current);
  EXPECT_EQ(std::string(path), folder);
  g_free(path);
  g_object_unref(current);
  gchar* name = gtk_file_chooser_get_current_name(chooser);
  EXPECT_EQ(std::string(name), "Kestrel notes.mhtml");
  g_free(name);

  // A second command while the chooser is up opens no other one.
  Task<std::optional<std::string>> second = dialogs.chooseFileToOpen();
  EXPECT_EQ(answered(second), std::nullopt);

  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  EXPECT_EQ(answered(chosen), folder + "/Kestrel notes.mhtml");

  Task<std::optional<std::string>> cancelled = dialogs.chooseFileToOpen();
  ASSERT_TRUE(iterateUntil([&] { return (chooser = shownChooser("Open File")) != nullptr; }));
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
  EXPECT_EQ(answered(cancelled), std::nullopt);
}

// "Save … As" from a page's menu names what it saves, and a folder that is gone still lets the
// user choose a place.
TEST_F(DesktopFileDialogsTest, AMenusSaveHasItsTitleAndOpensWithoutItsFolder) {
  DesktopFileDialogs dialogs(window);
  Task<std::optional<std::string>> chosen =
      dialogs.chooseFileToSave("Save File", tempHome.home() + "/gone", "bars.png");
  GtkFileChooser* chooser = nullptr;
  ASSERT_TRUE(iterateUntil([&] { return (chooser = shownChooser("Save File")) != nullptr; }));
  gchar* name = gtk_file_chooser_get_current_name(chooser);
  EXPECT_EQ(std::string(name), "bars.png");
  g_free(name);
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
  EXPECT_EQ(answered(chosen), std::nullopt);
}

}  // namespace
}  // namespace quill
