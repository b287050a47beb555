/*
 * Gives a test its own directory tree, points HOME, the XDG variables and the working directory
 * into it, and undoes this in the destructor. Environment and working directory belong to the
 * whole process, so the lifetimes of two instances may nest but must not overlap in any other way.
 */
#include "temp_home.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quill::testing {
namespace {

constexpr const char* kEnvironment[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                        "XDG_CACHE_HOME", "XDG_STATE_HOME"};

}  // namespace

TempHome::TempHome() {
  // mkdtemp replaces the X characters in place, so it needs a writable string, which then holds
  // the real path.
  std::string pattern = (std::filesystem::temp_directory_path() / "quill-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  home_ = root_ + "/home";
  workingDirectory_ = root_ + "/work";
  std::filesystem::create_directories(home_);
  std::filesystem::create_directories(workingDirectory_);

  for (const char* name : kEnvironment) {
    const char* value = std::getenv(name);
    // nullopt marks a variable that was not set, so the destructor removes it instead of leaving
    // it empty.
    savedEnvironment_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  ::setenv("HOME", home_.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home_ + "/.config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home_ + "/.local/share").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home_ + "/.cache").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (home_ + "/.local/state").c_str(), 1);

  previousWorkingDirectory_ = std::filesystem::current_path().string();
  std::filesystem::current_path(workingDirectory_);
}

TempHome::~TempHome() {
  std::error_code ignored;
  // Step out of the tree before it is deleted; the error_code forms keep a failure here from
  // throwing out of the destructor.
  std::filesystem::current_path(previousWorkingDirectory_, ignored);
  for (const auto& [name, value] : savedEnvironment_) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  std::filesystem::remove_all(root_, ignored);
}

std::string TempHome::settingsPath() const {
  return home_ + "/.config/com.larkspire.quillbrowser/settings.json";
}

void writeTextFile(const std::string& path, const std::string& text) {
  const auto parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent);
  std::ofstream(path, std::ios::binary) << text;
}

std::string readTextFile(const std::string& path) {
  // A file that cannot be opened reads as empty text, the same as an empty file.
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream contents;
  contents << stream.rdbuf();
  return contents.str();
}

}  // namespace quill::testing
