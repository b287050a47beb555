// Where the program looks for its translations: beside itself when started from the build tree,
// else in the system's directory.
#include "base/utils/message_catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_home.h"

namespace quill {
namespace {

class MessageCatalogueTest : public testing::TempHomeTest {
 protected:
  std::string program(const std::string& folder) {
    std::filesystem::create_directories(tempHome.home() + "/" + folder);
    const std::string path = tempHome.home() + "/" + folder + "/quill-browser";
    testing::writeTextFile(path, "");
    return path;
  }
};

TEST_F(MessageCatalogueTest, TheBuildTreesCataloguesBesideTheProgramElseTheSystems) {
  const std::string installed = "/usr/share/locale";
  const std::string built = program("build");
  std::filesystem::create_directories(tempHome.home() + "/build/locale");
  std::filesystem::create_symlink(built, tempHome.home() + "/linked-quill-browser");

  EXPECT_EQ(MessageCatalogue::directoryFor(built, installed), tempHome.home() + "/build/locale");
  EXPECT_EQ(MessageCatalogue::directoryFor(tempHome.home() + "/linked-quill-browser", installed),
            tempHome.home() + "/build/locale")
      << "a link to the program finds the catalogues beside the program itself";
  EXPECT_EQ(MessageCatalogue::directoryFor(program("usr/bin"), installed), installed);
  EXPECT_EQ(MessageCatalogue::directoryFor(tempHome.home() + "/missing", installed), installed);
}

}  // namespace
}  // namespace quill
