/*
 * Runs whole launches through a real GApplication and checks what its option parser passes on,
 * which exit status comes back and what gets printed. launchWith connects both signals to locals
 * of one call, runs the application to its end, and returns everything as one value. A launch that
 * answers locally ends before the command-line signal, which is why the arguments are optional.
 */
#include "core/lifecycle/command_line_options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/utils/gobject_ptr.h"

namespace quill {
namespace {

// One launch through GApplication's own parser, without a bus: what reached the command line
// (nothing when the launch answered by itself), the exit status and what it printed.
struct Launch {
  std::optional<CommandLineArguments> arguments;
  int status = -1;
  std::string printed;
};

Launch launchWith(std::vector<std::string> argv) {
  const GObjectPtr<GApplication> application(
      g_application_new(nullptr, G_APPLICATION_HANDLES_COMMAND_LINE));
  // The options have to be registered before g_application_run, which parses argv.
  CommandLineOptions::addTo(application.get());
  Launch launch;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> output(std::tmpfile(), &std::fclose);
  g_signal_connect(application.get(), "handle-local-options",
                   G_CALLBACK(+[](GApplication*, GVariantDict* options, gpointer output) {
                     // GLib takes a negative result as "carry on with the launch"; zero or more
                     // ends it there with that exit status.
                     return CommandLineOptions::answerLocally(options,
                                                              static_cast<std::FILE*>(output));
                   }),
                   output.get());
  g_signal_connect(application.get(), "command-line",
                   G_CALLBACK(+[](GApplication*, GApplicationCommandLine* line, gpointer launch) {
                     static_cast<Launch*>(launch)->arguments =
                         CommandLineOptions::argumentsOf(line);
                     return 0;
                   }),
                   &launch);
  // These pointers lead into the strings of argv, which must stay unchanged until the run is over.
  std::vector<char*> raw;
  for (std::string& argument : argv) raw.push_back(argument.data());
  launch.status = g_application_run(application.get(), static_cast<int>(raw.size()), raw.data());
  // The stream was last written to, so it has to be repositioned before it can be read from the
  // start.
  std::rewind(output.get());
  char buffer[256] = {};
  // Reads one line of at most 255 characters; fgets gives null when nothing was printed, which
  // becomes "".
  launch.printed = std::fgets(buffer, sizeof buffer, output.get()) ? buffer : "";
  return launch;
}

TEST(CommandLineOptions, TheProfileAndTheAddressesReachTheCommandLineAsWritten) {
  struct Case {
    std::vector<std::string> argv;
    std::optional<std::string> profile;
    std::vector<std::string> addresses;
  } cases[] = {
      {{"quill"}, {}, {}},
      {{"quill", "--profile", "2", "https://a.test/", "two words"},
       "2",
       {"https://a.test/", "two words"}},
      {{"quill", "-p", "Work", "--", "--not-an-option"}, "Work", {"--not-an-option"}},
  };
  gchar* here = g_get_current_dir();
  const std::string workingDirectory = here;
  g_free(here);
  for (const Case& c : cases) {
    const Launch launch = launchWith(c.argv);
    ASSERT_TRUE(launch.arguments) << c.argv.size();
    EXPECT_EQ(launch.arguments->profile, c.profile);
    EXPECT_EQ(launch.arguments->addresses, c.addresses);
    EXPECT_EQ(launch.arguments->workingDirectory, workingDirectory);
    EXPECT_EQ(launch.printed, "");
  }
}

TEST(CommandLineOptions, TheVersionIsAnsweredByTheLaunchItself) {
  const Launch launch = launchWith({"quill", "--version", "https://a.test/"});
  EXPECT_EQ(launch.status, 0);
  EXPECT_FALSE(launch.arguments) << "no command line reached the browser";
  EXPECT_TRUE(launch.printed.starts_with("Quill Browser ")) << launch.printed;
  EXPECT_TRUE(launch.printed.ends_with("\n")) << launch.printed;
  // Strictly longer than the prefix and the newline together, so some version text must stand
  // between them.
  EXPECT_GT(launch.printed.size(), std::string("Quill Browser \n").size());
}

}  // namespace
}  // namespace quill
