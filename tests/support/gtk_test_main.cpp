// Test entry point for tests with real GTK widgets: initialises GTK and the gtkmm wrappers.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>

#include <cstdio>

#include "test_environment.h"

int main(int argc, char** argv) {
  quill::testing::pinTestEnvironment();
  ::testing::InitGoogleTest(&argc, argv);
  // Listing tests needs no display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (!gtk_init_check()) {
    std::fprintf(stderr, "These tests need a display: run them through scripts/with-display.\n");
    return 1;
  }
  Gtk::init_gtkmm_internals();
  return RUN_ALL_TESTS();
}
