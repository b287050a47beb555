/*
 * Turns the profiles' labels into button texts: of() trims them, then either cuts the long ones or
 * takes two letters, and compares the results by their case-folded form. In the short form, texts
 * that meet are rebuilt from longer pieces of their labels, and those still alike at the end get
 * the profile's id. Lengths count code points as lettersOf() splits them, and labels, texts and
 * profiles share one index throughout. labelsFit() runs of() with whole labels and estimates the
 * bar's width from the result.
 */
#include "core/config/profile_button_texts.h"

#include <glib.h>

#include <algorithm>
#include <map>

#include "base/utils/text.h"

namespace quill {
namespace {

// Code points, so a letter of any script counts as one; bytes that are not UTF-8 as they are.
std::vector<std::string> lettersOf(std::string_view text) {
  std::vector<std::string> letters;
  // g_utf8_next_char() steps by the lead byte and needs valid UTF-8, so one bad sequence makes the
  // whole text count by bytes.
  if (!g_utf8_validate_len(text.data(), text.size(), nullptr)) {
    for (char byte : text) letters.emplace_back(1, byte);
    return letters;
  }
  for (const char* at = text.data(); at < text.data() + text.size();) {
    const char* next = g_utf8_next_char(at);
    letters.emplace_back(at, next);
    at = next;
  }
  return letters;
}

// The result may be longer than the letter: "ß" gives "SS".
std::string upperCase(const std::string& letter) {
  if (!g_utf8_validate_len(letter.data(), letter.size(), nullptr)) return toUpperAscii(letter);
  gchar* upper = g_utf8_strup(letter.data(), static_cast<gssize>(letter.size()));
  std::string result(upper);
  g_free(upper);
  return result;
}

std::string foldedCase(const std::string& text) {
  if (!g_utf8_validate_len(text.data(), text.size(), nullptr)) return toLowerAscii(text);
  gchar* folded = g_utf8_casefold(text.data(), static_cast<gssize>(text.size()));
  std::string result(folded);
  g_free(folded);
  return result;
}

std::string joined(const std::vector<std::string>& letters, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < std::min(count, letters.size()); ++i) text += letters[i];
  return text;
}

// The label without its spaces at either end; "?" for an empty one.
std::string shownLabel(const ProfileConfig& profile) {
  const std::string label(trimWhitespace(profile.label));
  return label.empty() ? "?" : label;
}

// Two letters, the first in upper case: of the first two words where there are two.
std::string twoLetters(const std::string& label) {
  std::vector<std::string> words;
  for (const std::string& letter : lettersOf(label)) {
    if (letter == " " || letter == "\t") {
      if (!words.empty() && !words.back().empty()) words.emplace_back();
      continue;
    }
    if (words.empty()) words.emplace_back();
    words.back() += letter;
  }
  if (!words.empty() && words.back().empty()) words.pop_back();
  // Relies on the label holding something besides spaces and tabs; without a word, front() would
  // be undefined.
  const std::vector<std::string> first = lettersOf(words.front());
  const std::string second = words.size() >= 2 ? upperCase(lettersOf(words[1]).front())
                                               : (first.size() >= 2 ? first[1] : "");
  return upperCase(first.front()) + second;
}

std::string cut(const std::string& label) {
  const std::vector<std::string> letters = lettersOf(label);
  if (letters.size() <= ProfileButtonTexts::kMostLetters) return label;
  // The ellipsis counts as a letter: a label of 17 becomes its first 15 and "…", 16 in all.
  return joined(letters, ProfileButtonTexts::kMostLetters - 1) + "\u2026";
}

// The texts that show alike (in any case) among `texts`, by their folded form.
std::map<std::string, std::vector<std::size_t>> alike(const std::vector<std::string>& texts) {
  std::map<std::string, std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < texts.size(); ++i) groups[foldedCase(texts[i])].push_back(i);
  return groups;
}

// Compares whole labels, not the shortened texts; `members` must not be empty.
bool sameLabels(const std::vector<std::string>& labels, const std::vector<std::size_t>& members) {
  return std::all_of(members.begin(), members.end(), [&](std::size_t i) {
    return foldedCase(labels[i]) == foldedCase(labels[members.front()]);
  });
}

}  // namespace

std::vector<std::string> ProfileButtonTexts::of(const std::vector<ProfileConfig>& profiles,
                                                bool whole) {
  std::vector<std::string> labels;
  std::vector<std::string> texts;
  for (const ProfileConfig& profile : profiles) {
    labels.push_back(shownLabel(profile));
    texts.push_back(whole ? cut(labels.back()) : twoLetters(labels.back()));
  }
  // Letter by letter: "Pe", "Pr" become "Per", "Pri" only where they met.
  for (std::size_t length = 3; !whole && length <= kMostLetters; ++length) {
    bool grew = false;
    // alike() returns a separate map, so changing `texts` below does not disturb the groups being
    // walked.
    for (const auto& [text, members] : alike(texts)) {
      // Labels alike would grow alike: their numbers tell them apart.
      if (members.size() < 2 || sameLabels(labels, members)) continue;
      for (std::size_t i : members) {
        const std::vector<std::string> letters = lettersOf(labels[i]);
        // A label that has run out keeps its text while the others grow: "Jo" and "Jon" both start
        // as "Jo", then become "Jo" and "Jon".
        if (letters.size() < length) continue;
        // Starts again from the label, so initials give way to its first letters: "Anna Berg" and
        // "Abel" meet as "AB" and "Ab", then become "Ann" and "Abe". The substr() drops the first
        // letter by its original byte size, as its upper case may differ in length.
        texts[i] = upperCase(letters.front()) + joined(letters, length).substr(letters[0].size());
        grew = true;
      }
    }
    // Labels too short for this length are too short for the next ones too, so further rounds
    // would change nothing.
    if (!grew) break;
  }
  // Also covers whole labels, which skip the growing: two named "Work" with ids 2 and 3 become
  // "Work 2" and "Work 3".
  for (const auto& [text, members] : alike(texts)) {
    if (members.size() < 2) continue;
    for (std::size_t i : members) texts[i] += " " + std::to_string(profiles[i].id);
  }
  return texts;
}

// Estimates by letter count, added numbers included: two texts of 4 letters need 2 * (18 + 4 * 8)
// = 100 beside `otherWidth`.
bool ProfileButtonTexts::labelsFit(const std::vector<ProfileConfig>& profiles, int barWidth,
                                   int otherWidth) {
  int needed = otherWidth;
  for (const std::string& text : of(profiles, true))
    needed += kButtonPadding + kLetterWidth * static_cast<int>(lettersOf(text).size());
  return needed <= barWidth;
}

}  // namespace quill
