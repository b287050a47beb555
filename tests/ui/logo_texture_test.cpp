#include <gtkmm.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ui/app/logo_texture.h"

namespace quill {
namespace {

TEST(LogoTexture, PackagedLogoRendersInAWindow) {
  const auto texture = loadLogoTexture();
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->get_width(), 256);
  EXPECT_EQ(texture->get_height(), 256);
  // Decoding must not pull an SVG renderer into the process (megabytes at every start).
  std::stringstream maps;
  maps << std::ifstream("/proc/self/maps").rdbuf();
  EXPECT_EQ(maps.str().find("librsvg"), std::string::npos);

  Gtk::Window window;
  auto* picture = Gtk::make_managed<Gtk::Picture>(texture);
  window.set_child(*picture);
  window.present();
  const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while (!picture->get_mapped() && g_get_monotonic_time() < deadline)
    g_main_context_iteration(nullptr, TRUE);
  EXPECT_TRUE(picture->get_mapped());
  window.destroy();
}

}  // namespace
}  // namespace quill
