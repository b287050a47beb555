/*
 * Checks the spelling choices in the settings: ticks in the section change the language list of
 * the settings model, which hands it to a save callback that records it. An empty list stands for
 * the desktop's own languages. The search for installed dictionaries is checked on its own, on
 * empty files in a temporary home.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/utils/spelling_dictionaries.h"
#include "core/app/settings_dialog_model.h"
#include "temp_home.h"
#include "ui/modals/spelling_section.h"
#include "virtual_event_loop.h"

namespace quill {
namespace {

class SpellingSectionTest : public testing::TempHomeTest {
 protected:
  SpellingSectionTest()
      : model(loop, AppConfig{},
              {[this](SettingsDraft draft) -> Task<void> {
                 // The draft has to carry a language list here, as the optional is read without a
                 // check.
                 saved.push_back(*draft.spellingLanguages);
                 co_return;
               },
               [](std::optional<std::int64_t>) -> Task<void> { co_return; },
               []() -> Task<void> { co_return; }}) {}

  // The loop and the list of saves come before the model, which is built on the one and whose
  // callback writes to the other.
  testing::VirtualEventLoop loop;
  std::vector<std::vector<std::string>> saved;
  SettingsDialogModel model;
};

TEST_F(SpellingSectionTest, TicksChooseTheLanguagesAndTheDesktopChoiceGoesBackToTheLocales) {
  SpellingSection section(model, {"de_DE", "en_US", "fr"}, {"en_US"});
  EXPECT_TRUE(section.desktopChoice().get_active());
  EXPECT_TRUE(section.dictionaryChoice("en_US")->get_active()) << "the desktop's, in force";
  EXPECT_FALSE(section.dictionaryChoice("de_DE")->get_active());

  // The first tick starts from the languages in force, so de_DE joins en_US instead of replacing
  // it, and comes after it although it is offered first.
  section.dictionaryChoice("de_DE")->set_active(true);
  EXPECT_EQ(model.spellingLanguages(), (std::vector<std::string>{"en_US", "de_DE"}));
  EXPECT_FALSE(section.desktopChoice().get_active());
  section.dictionaryChoice("en_US")->set_active(false);
  EXPECT_EQ(model.spellingLanguages(), std::vector<std::string>{"de_DE"});
  ASSERT_FALSE(saved.empty()) << "saved at once";
  EXPECT_EQ(saved.back(), std::vector<std::string>{"de_DE"});

  section.desktopChoice().set_active(true);
  EXPECT_TRUE(model.spellingLanguages().empty());
  EXPECT_TRUE(section.dictionaryChoice("en_US")->get_active());
  EXPECT_FALSE(section.dictionaryChoice("de_DE")->get_active());
  EXPECT_EQ(section.dictionaryChoice("xx"), nullptr);
}

TEST_F(SpellingSectionTest, OnlyDictionariesWithTheirAffixFileAreOfferedAndNoneSaysWhatToInstall) {
  const std::string mine = tempHome.home() + "/dictionaries";
  std::filesystem::create_directories(mine);
  for (const char* file : {"pt_BR.dic", "pt_BR.aff", "de_DE.dic", "de_DE.aff", "half.dic", "x.txt"})
    testing::writeTextFile(mine + "/" + file, "");
  // Naming a folder twice gives no doubles and a missing folder is passed over. Of the files,
  // half.dic lacks its .aff and x.txt is no dictionary, so two names remain, in alphabetical
  // order.
  EXPECT_EQ(installedSpellingDictionaries(
                std::vector<std::string>{mine, mine, tempHome.home() + "/missing"}),
            (std::vector<std::string>{"de_DE", "pt_BR"}));
  SpellingSection none(model, {}, {"en_US"});
  EXPECT_NE(std::string(none.note().get_text()).find("hunspell"), std::string::npos);
}

}  // namespace
}  // namespace quill
