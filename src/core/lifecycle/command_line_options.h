#pragma once

#include <gio/gio.h>

#include <cstdio>
#include <functional>
#include <string>

#include "core/app/command_line_request.h"

namespace quill {

// The options GApplication parses, and what a launch's command line carries once parsed. The
// running instance receives a later launch's command line with its addresses.
class CommandLineOptions {
 public:
  // Where a launch's messages go: its own standard error, which may be a later launch's.
  using ErrorOutput = std::function<void(const std::string& text)>;

  static void addTo(GApplication* application);
  // What the launch answers by itself, before any display or running instance is involved
  // (--version): its exit status, or -1 to go on.
  static int answerLocally(GVariantDict* options, std::FILE* output);
  static CommandLineArguments argumentsOf(GApplicationCommandLine* line);
  // The line must outlive the output.
  static ErrorOutput errorOutputOf(GApplicationCommandLine* line);
};

}  // namespace quill
