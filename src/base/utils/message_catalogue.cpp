#include "base/utils/message_catalogue.h"

#include <glib.h>
#include <libintl.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "base/utils/debug_log.h"

namespace quill {

std::string MessageCatalogue::directoryFor(const std::string& programPath,
                                           const std::string& installedDirectory) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::canonical(programPath, error);
  if (error) return installedDirectory;
  const std::filesystem::path besideProgram = program.parent_path() / "locale";
  if (std::filesystem::is_directory(besideProgram, error)) return besideProgram.string();
  return installedDirectory;
}

void MessageCatalogue::bind(const std::string& directory) {
  if (!bindtextdomain(GETTEXT_PACKAGE, directory.c_str()) ||
      !bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8") || !textdomain(GETTEXT_PACKAGE)) {
    debugLog("[Languages] Binding the message catalogue in " + directory +
             " failed: " + g_strerror(errno));
  }
}

}  // namespace quill
