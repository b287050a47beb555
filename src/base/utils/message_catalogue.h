#pragma once

#include <string>

namespace quill {

// Where the interface's translations are looked up. A program started from the build tree finds
// the catalogues the build compiled beside it ("locale" next to the executable); an installed one
// has none beside it and uses the system's directory.
class MessageCatalogue {
 public:
  static std::string directoryFor(const std::string& programPath,
                                  const std::string& installedDirectory);
  // Binds the program's text domain to the directory, in UTF-8 whatever the locale's charset.
  static void bind(const std::string& directory);
};

}  // namespace quill
