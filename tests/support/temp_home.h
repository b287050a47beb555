#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace quill::testing {

// A fresh HOME (with XDG directories inside it) and working directory for one test; both are
// removed and the old environment is restored afterwards.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::string& home() const { return home_; }
  const std::string& workingDirectory() const { return workingDirectory_; }
  std::string settingsPath() const;

 private:
  std::string root_;
  std::string home_;
  std::string workingDirectory_;
  std::string previousWorkingDirectory_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment_;
};

class TempHomeTest : public ::testing::Test {
 protected:
  TempHome tempHome;
};

// Writes a file, creating its directory.
void writeTextFile(const std::string& path, const std::string& text);
std::string readTextFile(const std::string& path);

}  // namespace quill::testing
