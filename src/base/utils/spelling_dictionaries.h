#pragma once

#include <string>
#include <vector>

namespace quill {

// The languages of the user's locale as dictionaries name them ("en_US", "de"), with "en_US"
// where the locale names none (C, POSIX).
std::vector<std::string> desktopSpellingLanguages();

// Where the engine's spell checker finds hunspell dictionaries: the user's own, then each data
// directory's hunspell and myspell folders.
std::vector<std::string> spellingDictionaryDirectories();

// The names of the dictionaries in the directories ("de_DE" for de_DE.dic beside de_DE.aff),
// sorted and each once; a directory that cannot be read adds none.
std::vector<std::string> installedSpellingDictionaries(const std::vector<std::string>& directories);

}  // namespace quill
