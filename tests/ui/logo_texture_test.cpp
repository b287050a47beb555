#include <gtest/gtest.h>
#include <gtkmm.h>

#include <fstream>
#include <sstream>

#include "main_loop_wait.h"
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
  EXPECT_TRUE(testing::iterateUntil([&] { return picture->get_mapped(); }));
  window.destroy();
}

}  // namespace
}  // namespace quill
