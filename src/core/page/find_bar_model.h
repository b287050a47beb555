#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/utils/observable.h"

namespace quill {

enum class FindDirection { next, previous };

// One tile's find bar: open or not, what is searched for, how many matches the page holds and
// which of them is highlighted. The host only counts; which match is current is kept here, the
// way the host steps through them (forward and back, wrapping at either end).
class FindBarModel : public Observable {
 public:
  // The page is asked for at most this many matches; more show as "1000+".
  static constexpr int kMaxMatches = 1000;
  // A longer query is cut: it is typed or pasted by the user, but sent to every recount.
  static constexpr std::size_t kMaxQueryBytes = 1000;

  bool isOpen() const { return open_; }
  const std::string& query() const { return query_; }
  // Nothing while the page has not answered for the current query.
  std::optional<int> matchCount() const { return matchCount_; }
  // 1-based; 0 when nothing is highlighted.
  int currentMatch() const { return currentMatch_; }
  // "3 of 17", "No matches", or nothing while there is no answer to show.
  std::string statusText() const;
  // Raised by open(): the bar's field should take the keys. The view clears it when it has.
  bool wantsFocus() const { return wantsFocus_; }
  void focusTaken() { wantsFocus_ = false; }

  void open();
  void close();
  // A new query: the count is unknown until the page answers.
  void setQuery(std::string query);
  // The page's count for a query; an answer for an older query is ignored. A new count starts
  // at the first match.
  void countArrived(const std::string& query, int count);
  // Moves the highlight one match on, wrapping around; false when there is nothing to step to.
  bool step(FindDirection direction);

 private:
  bool open_ = false;
  bool wantsFocus_ = false;
  std::string query_;
  std::optional<int> matchCount_;
  int currentMatch_ = 0;
};

}  // namespace quill
