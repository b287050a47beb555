#include "base/utils/spelling_dictionaries.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string_view>

namespace quill {
namespace {

// "de_DE.UTF-8@euro" names the dictionary "de_DE"; "C" and "POSIX" name none.
std::string dictionaryName(std::string_view locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return {};
  for (char c : locale) {
    if (!g_ascii_isalpha(c) && c != '_') return {};
  }
  return std::string(locale);
}

}  // namespace

std::vector<std::string> desktopSpellingLanguages() {
  std::vector<std::string> languages;
  for (const gchar* const* name = g_get_language_names(); *name; ++name) {
    const std::string dictionary = dictionaryName(*name);
    if (dictionary.empty() ||
        std::find(languages.begin(), languages.end(), dictionary) != languages.end())
      continue;
    // "en_GB" covers "en": the plain language is kept only where no country came first.
    const bool covered = std::any_of(languages.begin(), languages.end(), [&](const auto& kept) {
      return kept.rfind(dictionary + "_", 0) == 0;
    });
    if (!covered) languages.push_back(dictionary);
  }
  if (languages.empty()) languages.push_back("en_US");
  return languages;
}

std::vector<std::string> spellingDictionaryDirectories() {
  std::vector<std::string> directories{std::string(g_get_user_config_dir()) + "/enchant/hunspell",
                                       std::string(g_get_user_data_dir()) + "/hunspell"};
  for (const gchar* const* data = g_get_system_data_dirs(); *data; ++data) {
    directories.push_back(std::string(*data) + "/hunspell");
    directories.push_back(std::string(*data) + "/myspell");
  }
  return directories;
}

std::vector<std::string> installedSpellingDictionaries(
    const std::vector<std::string>& directories) {
  std::set<std::string> names;
  for (const std::string& directory : directories) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
      const std::filesystem::path& path = entry->path();
      if (path.extension() != ".dic") continue;
      std::filesystem::path affix = path;
      affix.replace_extension(".aff");
      if (std::filesystem::exists(affix, error) && !path.stem().empty())
        names.insert(path.stem().string());
    }
  }
  return {names.begin(), names.end()};
}

}  // namespace quill
