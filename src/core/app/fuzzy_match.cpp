/*
 * Finds a query's letters in order within a text and says how good the find is. Both strings
 * become lists of folded characters that remember their byte offsets. A greedy attempt is made
 * from each place where the first letter occurs, and the best-scoring one is turned back into byte
 * ranges for marking.
 */
#include "core/app/fuzzy_match.h"

#include <glib.h>

#include <algorithm>

namespace quill {
namespace {

// `begin` and `end` are bytes of the original text, not of the folded character, whose encoding
// can differ in length.
struct Character {
  gunichar folded;
  std::size_t begin;
  std::size_t end;
  bool wordStart;
};

bool isWordSeparator(gunichar c) {
  return g_unichar_isspace(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == ':' ||
         c == '?' || c == '=' || c == '&' || c == '#' || c == '(' || c == '[' || c == '|';
}

// The text's characters, lower-cased; invalid UTF-8 ends it there.
std::vector<Character> charactersOf(std::string_view text, std::size_t limit) {
  std::vector<Character> characters;
  const char* start = text.data();
  const char* end = text.data() + std::min(text.size(), limit);
  const char* at = start;
  // Starting from a space makes the text's first character a word start.
  gunichar previous = ' ';
  while (at < end) {
    const gunichar c = g_utf8_get_char_validated(at, end - at);
    // The byte limit may cut a character in two; GLib answers -2 for such a partial one and -1 for
    // invalid bytes.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) break;
    const char* next = g_utf8_next_char(at);
    characters.push_back({g_unichar_tolower(c), static_cast<std::size_t>(at - start),
                          static_cast<std::size_t>(next - start), isWordSeparator(previous)});
    previous = c;
    at = next;
  }
  return characters;
}

struct Attempt {
  std::vector<std::size_t> found;  // the text's character for each query character
  int score = 0;
};

// Greedy from `from` on: each query character at its next occurrence, a word start preferred
// when one comes before the next run breaks.
std::optional<Attempt> matchFrom(const std::vector<Character>& query,
                                 const std::vector<Character>& text, std::size_t from) {
  Attempt attempt;
  std::size_t at = from;
  for (std::size_t q = 0; q < query.size(); ++q) {
    while (at < text.size() && text[at].folded != query[q].folded) ++at;
    if (at >= text.size()) return std::nullopt;
    const bool run = !attempt.found.empty() && attempt.found.back() + 1 == at;
    // For "ab" in "a ab", starting at 0 scores 4 for the word start and 1 for the distant b, 5 in
    // all; starting at 2 scores 4 + 5 = 9 and wins.
    attempt.score += 1 + (run ? 4 : 0) + (text[at].wordStart ? 3 : 0);
    attempt.found.push_back(at++);
  }
  // An eighth of a point per character before the match, rounded down: a start at 7 costs nothing,
  // at 20 it costs 2. The query must not be empty here, which fuzzyMatch() sees to.
  attempt.score -= static_cast<int>(attempt.found.front()) / 8;
  return attempt;
}

}  // namespace

std::optional<FuzzyMatch> fuzzyMatch(std::string_view query, std::string_view text) {
  std::vector<Character> typed;
  std::vector<std::size_t> wordEnds;  // index in `typed` where each typed word ends
  for (const Character& c : charactersOf(query, kMaxMatchedQueryBytes)) {
    if (g_unichar_isspace(c.folded)) {
      // Leading and repeated spaces add no word: "ab  cd" leaves "abcd" typed with word ends 2 and
      // 4.
      if (!typed.empty() && (wordEnds.empty() || wordEnds.back() != typed.size()))
        wordEnds.push_back(typed.size());
      continue;
    }
    typed.push_back(c);
  }
  if (typed.empty()) return FuzzyMatch{true, 0, {}};
  if (wordEnds.empty() || wordEnds.back() != typed.size()) wordEnds.push_back(typed.size());
  const std::vector<Character> characters = charactersOf(text, kMaxMatchedTextBytes);
  std::optional<Attempt> best;
  for (std::size_t from = 0; from < characters.size(); ++from) {
    if (characters[from].folded != typed.front().folded) continue;
    std::optional<Attempt> attempt = matchFrom(typed, characters, from);
    if (!attempt) break;  // a later start finds no more
    // On equal scores the earlier start stays.
    if (!best || attempt->score > best->score) best = std::move(attempt);
  }
  if (!best) return std::nullopt;
  FuzzyMatch match;
  match.score = best->score;
  match.whole = true;
  std::size_t wordStart = 0;
  for (std::size_t wordEnd : wordEnds) {
    // Gaps count only inside a typed word: in "ab xcd", the query "ab cd" is whole while "abcd" is
    // not.
    for (std::size_t q = wordStart + 1; q < wordEnd; ++q) {
      if (best->found[q] != best->found[q - 1] + 1) match.whole = false;
    }
    wordStart = wordEnd;
  }
  for (std::size_t index : best->found) {
    const Character& c = characters[index];
    // Neighbouring characters share a byte boundary, so a run grows one mark.
    if (!match.marks.empty() && match.marks.back().second == c.begin)
      match.marks.back().second = c.end;
    else
      match.marks.emplace_back(c.begin, c.end);
  }
  return match;
}

}  // namespace quill
