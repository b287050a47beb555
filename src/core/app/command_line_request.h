#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/app_config.h"

namespace quill {

// A launch's arguments after the option parser has taken its options out.
struct CommandLineArguments {
  // The --profile value as written: a profile's ID or label.
  std::optional<std::string> profile;
  // Addresses and file paths, in order.
  std::vector<std::string> addresses;
  // The launching process's working directory, against which relative paths are read.
  std::string workingDirectory;
  // --private: in a private profile.
  bool privateProfile = false;
};

// What a launch asks the running browser to do: open these URLs as tiles, in this profile.
struct CommandLineRequest {
  // The process exits with these: nothing is opened for an unknown profile.
  static constexpr int kRefusedAddress = 1;
  static constexpr int kUnknownProfile = 2;

  std::vector<std::string> urls;
  // Nothing: the active tile's profile.
  std::optional<std::int64_t> profileId;
  // --private: the first private profile, made when there is none; an empty tile without
  // addresses. Takes the place of --profile.
  bool inPrivateProfile = false;
  // One line each, for the launch's standard error.
  std::vector<std::string> errors;
  int exitStatus = 0;

  // Reads the arguments against the settings in force (their profiles and search engine). A
  // local path to a device, FIFO or socket is refused: a tile would read it without end.
  static CommandLineRequest fromArguments(const CommandLineArguments& arguments,
                                          const AppConfig& config);
};

// The profile a --profile value names: its ID, or else its label in any case. A label two
// profiles share names neither.
struct ProfileChoice {
  std::optional<std::int64_t> profileId;
  // Why there is none, naming the profiles there are.
  std::string error;
};
ProfileChoice chooseProfile(std::string_view written, const AppConfig& config);

// The URL one command-line argument opens, or nothing when its scheme is not one a tile opens
// from outside (http, https, file, about:blank). Text without a scheme follows the address
// field's rules, except that a path to a local file becomes its file:// URL.
std::optional<std::string> commandLineUrl(std::string_view argument,
                                          const std::string& workingDirectory,
                                          std::string_view searchTemplate);

}  // namespace quill
