/*
 * Declares the options to GApplication and reads them back from its dictionary of parsed values.
 * addTo has to run before the command line is parsed; answerLocally then handles what needs no
 * running instance, and argumentsOf turns the rest into plain arguments for the launch.
 */
#include "core/lifecycle/command_line_options.h"

#include <glib/gi18n.h>

#include "base/async/task.h"
#include "core/config/app_info_config.h"

namespace quill {

void CommandLineOptions::addTo(GApplication* application) {
  // The null argument pointers make GApplication put the parsed values into the options
  // dictionary, under the long names looked up below. The empty last entry ends the table.
  static const GOptionEntry entries[] = {
      {"profile", 'p', 0, G_OPTION_ARG_STRING, nullptr,
       N_("Open the addresses in the profile with this ID or label (see the settings)"),
       N_("PROFILE")},
      {"private", 0, 0, G_OPTION_ARG_NONE, nullptr,
       N_("Open the addresses in a private profile, which keeps nothing (made when there is "
          "none)"),
       nullptr},
      {"version", 'v', 0, G_OPTION_ARG_NONE, nullptr, N_("Show the version and exit"), nullptr},
      {G_OPTION_REMAINING, 0, 0, G_OPTION_ARG_FILENAME_ARRAY, nullptr, nullptr, nullptr},
      {}};
  g_application_add_main_option_entries(application, entries);
  g_application_set_option_context_parameter_string(application, _("[URL…]"));
  g_application_set_option_context_summary(
      application,
      _("Opens each URL or file as a new tile after the active tile, in that tile's profile."));
  g_application_set_option_context_description(
      application,
      _("Quill Browser has one window: a second launch hands its addresses to the running one.\n"
        "Addresses: http, https and file URLs, about:blank, paths of local files, and text typed\n"
        "as into the address field."));
}

int CommandLineOptions::answerLocally(GVariantDict* options, std::FILE* output) {
  // -1 lets GApplication go on with its normal processing; zero or more ends the launch with that
  // exit status.
  if (!g_variant_dict_contains(options, "version")) return -1;
  Task<AppInfoConfig> appInfo = loadAppInfoConfig();
  std::fprintf(output, "Quill Browser %s\n", appInfo.get().version.c_str());
  return 0;
}

CommandLineArguments CommandLineOptions::argumentsOf(GApplicationCommandLine* line) {
  CommandLineArguments arguments;
  GVariantDict* options = g_application_command_line_get_options_dict(line);
  const gchar* profile = nullptr;
  // "&s" borrows the text from the dictionary, so there is nothing to free here.
  if (g_variant_dict_lookup(options, "profile", "&s", &profile)) arguments.profile = profile;
  arguments.privateProfile = g_variant_dict_contains(options, "private");
  const gchar** addresses = nullptr;
  // "^a&ay" allocates the array but borrows its strings, hence g_free on the array alone. A null
  // pointer ends the list.
  if (g_variant_dict_lookup(options, G_OPTION_REMAINING, "^a&ay", &addresses)) {
    for (const gchar** address = addresses; *address; ++address)
      arguments.addresses.emplace_back(*address);
    g_free(addresses);
  }
  // The directory is null when the launch sent none; workingDirectory then stays as it was.
  if (const gchar* directory = g_application_command_line_get_cwd(line))
    arguments.workingDirectory = directory;
  return arguments;
}

CommandLineOptions::ErrorOutput CommandLineOptions::errorOutputOf(GApplicationCommandLine* line) {
  return [line](const std::string& text) {
    // The text goes through "%s" so that a percent sign in it, from an address for example, is not
    // read as a format.
    g_application_command_line_printerr(line, "%s", text.c_str());
  };
}

}  // namespace quill
