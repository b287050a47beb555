/*
 * Builds the rows offered for typed text: matching bookmarks, then visited pages, then one row
 * that searches for the text. build() trims the text, skips URLs it has already offered and has
 * marks() find the stretches to highlight; the same function decides whether a bookmark matches.
 * Mark positions and lengths are in bytes, and letter case is ignored for ASCII letters only.
 */
#include "core/app/completion_rows.h"

#include <glib.h>
#include <glib/gi18n.h>

#include <algorithm>
#include <unordered_set>

#include "base/utils/text.h"
#include "base/utils/text_with.h"
#include "base/utils/url_utils.h"

namespace quill {
namespace {

bool containsIgnoringCase(std::string_view text, std::string_view typed) {
  return !CompletionRows::marks(text, typed).empty();
}

CompletionRow rowOf(CompletionRow::Kind kind, const std::string& url, const std::string& title,
                    std::string_view typed) {
  CompletionRow row{kind, url, displayableText(title, CompletionRows::kMaxShownTextBytes),
                    displayableText(url, CompletionRows::kMaxShownTextBytes)};
  // Marks are searched in the text as shown, not in the original, since their offsets must fit the
  // row.
  row.titleMarks = CompletionRows::marks(row.title, typed);
  row.detailMarks = CompletionRows::marks(row.detail, typed);
  return row;
}

}  // namespace

std::vector<TextMark> CompletionRows::marks(std::string_view text, std::string_view typed) {
  std::vector<TextMark> found;
  // Empty typed text has to stop here: it would match with length 0 and the loop would never
  // advance.
  if (typed.empty() || typed.size() > text.size()) return found;
  for (std::size_t at = 0; at + typed.size() <= text.size();) {
    if (g_ascii_strncasecmp(text.data() + at, typed.data(), typed.size()) == 0) {
      found.push_back({at, typed.size()});
      // Matches do not overlap: "aa" in "aaaa" is marked at 0 and 2, not at 1.
      at += typed.size();
    } else {
      ++at;
    }
  }
  return found;
}

std::string CompletionRows::engineName(std::string_view searchTemplate) {
  const auto uri = parseUri(buildSearchUrl("x", searchTemplate));
  if (!uri || uri->host.empty()) return _("the search engine");
  std::string host = toLowerAscii(uri->host);
  for (std::string_view prefix : {"www.", "search.", "html."}) {
    if (host.starts_with(prefix)) host.erase(0, prefix.size());
  }
  std::string name = host.substr(0, host.find('.'));
  if (name.empty()) return host;
  name[0] = g_ascii_toupper(name[0]);
  return name;
}

std::vector<CompletionRow> CompletionRows::build(std::string_view typedText,
                                                 const std::vector<Bookmark>& bookmarks,
                                                 const std::vector<VisitedPage>& history,
                                                 std::string_view searchTemplate,
                                                 std::size_t maxRows) {
  std::vector<CompletionRow> rows;
  const std::string_view typed = trimWhitespace(typedText);
  if (typed.empty()) return rows;
  std::unordered_set<std::string> offered;
  // The newest bookmarks first.
  for (auto it = bookmarks.rbegin(); it != bookmarks.rend(); ++it) {
    if (rows.size() >= std::min(kMaxBookmarkRows, maxRows)) break;
    const bool matches =
        containsIgnoringCase(it->title, typed) || containsIgnoringCase(it->url, typed) ||
        std::any_of(it->tags.begin(), it->tags.end(),
                    [&](const std::string& tag) { return containsIgnoringCase(tag, typed); });
    // The URL is entered only after a match, so a bookmark that does not match leaves its address
    // free for the history rows.
    if (!matches || !offered.insert(it->url).second) continue;
    rows.push_back(rowOf(CompletionRow::Kind::bookmark, it->url, it->title, typed));
  }
  for (const VisitedPage& page : history) {
    if (rows.size() >= maxRows) break;
    if (!offered.insert(page.url).second) continue;
    rows.push_back(rowOf(CompletionRow::Kind::history, page.url, page.title, typed));
  }
  // The typed text is marked where the translation puts it.
  const std::string format = _("Search for \u201C%s\u201D");
  const std::string shown = displayableText(typed, 80);
  CompletionRow search{CompletionRow::Kind::search, buildSearchUrl(typed, searchTemplate),
                       textWith(format.c_str(), shown), engineName(searchTemplate)};
  // The text before the placeholder is the same in the title, so the offset holds there too: "cat"
  // put in after 14 bytes is marked at 14 with length 3.
  if (const std::size_t at = format.find("%s"); at != std::string::npos)
    search.titleMarks = {{at, shown.size()}};
  // The search row comes on top of maxRows: with a limit of 8, up to 9 rows are returned.
  rows.push_back(std::move(search));
  return rows;
}

}  // namespace quill
