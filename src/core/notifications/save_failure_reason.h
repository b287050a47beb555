#pragma once

#include <exception>
#include <string>

namespace quill {

// Why a save failed, in words a user can act on ("the disk is full"); the system's own message
// (in lower case) for causes without plainer words.
std::string plainSaveFailureReason(std::exception_ptr failure);
std::string plainErrnoReason(int errorNumber);

}  // namespace quill
