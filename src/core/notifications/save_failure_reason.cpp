/*
 * Turns a caught save error into a short English phrase that fits inside a sentence. Errors of the
 * generic or system category go through the errno table, and other exceptions give their own text.
 * The table's phrases are only marked for translation here, so they stay in English until the
 * caller that shows them translates them.
 */
#include "core/notifications/save_failure_reason.h"

#include <glib/gi18n.h>
#include <cerrno>
#include <system_error>

namespace quill {

std::string plainErrnoReason(int errorNumber) {
  switch (errorNumber) {
    case ENOSPC:
      return N_("the disk is full");
    case EDQUOT:
      return N_("your disk quota is used up");
    case EROFS:
      return N_("the disk is read-only");
    case EACCES:
    case EPERM:
      return N_("the folder is write-protected or not owned by you");
    case EISDIR:
      return N_("a folder stands where its file should be");
    case ENOTDIR:
      return N_("a file stands where its folder should be");
    case EIO:
      return N_("the disk could not be written");
    default: {
      // It goes after a colon, inside a sentence.
      std::string message = std::generic_category().message(errorNumber);
      // ASCII capitals only: "No such file or directory" becomes "no such file or directory".
      if (!message.empty() && message[0] >= 'A' && message[0] <= 'Z') message[0] += 'a' - 'A';
      return message;
    }
  }
}

std::string plainSaveFailureReason(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::system_error& error) {
    const std::error_category& category = error.code().category();
    // On POSIX systems both categories hold errno values. A code of another category may share a
    // number with an errno and mean something else, so it keeps its own text.
    if (category == std::generic_category() || category == std::system_category())
      return plainErrnoReason(error.code().value());
    return error.what();
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return N_("an unknown error");
  }
}

}  // namespace quill
