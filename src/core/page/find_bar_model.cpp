/*
 * Keeps the state of a find bar and turns it into the status text. Setting a query clears the
 * count, countArrived() fills it in and puts the highlight on the first match, and step() then
 * moves it. Closing keeps the query and the count.
 */
#include "core/page/find_bar_model.h"
#include "base/utils/text_with.h"

#include <glib/gi18n.h>
#include <algorithm>

namespace quill {
namespace {

// At most `maxBytes`, never inside a character.
std::string cutAtCharacter(std::string text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // text[end] is the first byte dropped. If a three-byte character starts at byte 999 and the
  // limit is 1000, end moves back to 999 and the whole character goes.
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

}  // namespace

std::string FindBarModel::statusText() const {
  if (query_.empty() || !matchCount_) return "";
  if (*matchCount_ == 0) return _("No matches");
  // Counts are clamped to the limit on arrival, so a stored 1000 may stand for more.
  const std::string total = *matchCount_ >= kMaxMatches ? std::to_string(kMaxMatches) + "+"
                                                        : std::to_string(*matchCount_);
  // Translators: the match shown of the matches found in a page.
  return textWith(_("%d of %s"), static_cast<int>(currentMatch_), total);
}

void FindBarModel::open() {
  open_ = true;
  wantsFocus_ = true;
  notifyListeners();
}

void FindBarModel::close() {
  if (!open_) return;
  open_ = false;
  wantsFocus_ = false;
  notifyListeners();
}

void FindBarModel::setQuery(std::string query) {
  query = cutAtCharacter(std::move(query), kMaxQueryBytes);
  if (query == query_) return;
  query_ = std::move(query);
  matchCount_.reset();
  currentMatch_ = 0;
  notifyListeners();
}

void FindBarModel::countArrived(const std::string& query, int count) {
  if (query != query_) return;
  matchCount_ = std::clamp(count, 0, kMaxMatches);
  currentMatch_ = *matchCount_ > 0 ? 1 : 0;
  notifyListeners();
}

bool FindBarModel::step(FindDirection direction) {
  if (!matchCount_ || *matchCount_ == 0) return false;
  const int total = *matchCount_;
  // Of 3 matches, next from 3 gives 1 and previous from 1 gives 3.
  if (direction == FindDirection::next)
    currentMatch_ = currentMatch_ >= total ? 1 : currentMatch_ + 1;
  else
    currentMatch_ = currentMatch_ <= 1 ? total : currentMatch_ - 1;
  notifyListeners();
  return true;
}

}  // namespace quill
