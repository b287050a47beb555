/*
 * Translates a filter list line by line into JSON rules for the engine. convertFilterList feeds
 * the lines to one Converter, which tells cosmetic from network rules and counts those it has to
 * skip; a rule is skipped whole when some part of it has no equivalent. Network rules are built at
 * once, while hiding rules wait until finish, because an exception further down the list may still
 * change them. finish then cuts the rules into parts and repeats the exceptions at the end of
 * each, so it comes last and once.
 */
#include "core/blocking/filter_list_conversion.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "base/utils/json.h"
#include "base/utils/text.h"

namespace quill {
namespace {

// The engine's whole set; a negated type leaves the rest of it.
constexpr std::array<std::string_view, 9> kAllResourceTypes = {
    "document", "image", "style-sheet", "script", "font", "raw", "media", "popup", "ping"};

// Option names of the list syntax and the engine's resource type each stands for. A table that
// is never destroyed: a list may still be converting on a worker thread while the program exits
// and its static objects are destroyed.
constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kResourceTypeOptions = {
    {{"script", "script"},
     {"image", "image"},
     {"stylesheet", "style-sheet"},
     {"css", "style-sheet"},
     {"xmlhttprequest", "raw"},
     {"xhr", "raw"},
     {"subdocument", "document"},
     {"frame", "document"},
     {"font", "font"},
     {"media", "media"},
     {"websocket", "raw"},
     {"popup", "popup"},
     {"document", "document"},
     {"doc", "document"},
     {"ping", "ping"},
     {"beacon", "ping"},
     {"other", "raw"}}};

std::optional<std::string_view> resourceTypeOf(std::string_view option) {
  for (const auto& [name, type] : kResourceTypeOptions) {
    if (name == option) return type;
  }
  return std::nullopt;
}

// Pseudo-classes of other engines' cosmetic filters that no style sheet understands.
constexpr std::array<std::string_view, 20> kProceduralSelectors = {
    ":-abp-",         ":has-text(",     ":contains(",     ":xpath(",        ":matches-css",
    ":upward(",       ":remove(",       ":style(",        ":watch-attr(",   ":min-text-length(",
    ":nth-ancestor(", ":matches-path(", ":matches-attr(", ":matches-prop(", ":matches-media(",
    ":others(",       ":if(",           ":if-not(",       ":shadow(",       ":remove-attr("};

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A host name as the engine's domain lists take it: ASCII, lower case, no wildcard.
std::optional<std::string> domainForTrigger(std::string_view domain) {
  // Empty entries fail here, which is how parseDomains refuses "a.com|" or a "domain=" without a
  // value.
  if (domain.empty() || !isAscii(domain)) return std::nullopt;
  std::string lower = toLowerAscii(domain);
  for (char c : lower) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!allowed) return std::nullopt;
  }
  return "*" + lower;
}

// At most one of the two is filled, since a trigger cannot carry both. Entries have the "*" prefix
// from domainForTrigger.
struct DomainLists {
  std::vector<std::string> ifDomain;
  std::vector<std::string> unlessDomain;
};

// "a.com|~b.a.com" or "a.com,~b.com". The engine takes either list in a trigger, never both.
std::optional<DomainLists> parseDomains(std::string_view text, char separator) {
  DomainLists lists;
  std::size_t start = 0;
  // With "<=" an empty text, or one that ends in a separator, still yields a last empty entry, and
  // that entry is refused.
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view entry = trimWhitespace(text.substr(start, end - start));
    const bool negated = !entry.empty() && entry.front() == '~';
    if (negated) entry.remove_prefix(1);
    std::optional<std::string> domain = domainForTrigger(entry);
    // One unusable entry refuses the whole list: dropping just that entry would change where the
    // rule applies.
    if (!domain) return std::nullopt;
    (negated ? lists.unlessDomain : lists.ifDomain).push_back(*domain);
    start = end + 1;
  }
  if (!lists.ifDomain.empty() && !lists.unlessDomain.empty()) return std::nullopt;
  return lists;
}

// An empty list leaves its key out, and a trigger with neither key applies on all sites.
void addDomains(Json& trigger, const DomainLists& domains) {
  if (!domains.ifDomain.empty()) trigger["if-domain"] = domains.ifDomain;
  if (!domains.unlessDomain.empty()) trigger["unless-domain"] = domains.unlessDomain;
}

// What "^" stands for: one character that is not a letter, a digit or one of "_", ".", "%" and
// "-".
constexpr std::string_view kSeparatorClass = "[^a-zA-Z0-9_.%-]";

// The list's address pattern as the engine's regular-expression subset: anchors only at the
// ends, no alternation, no counted repetition.
std::optional<std::string> urlFilterFor(std::string_view pattern) {
  if (!isAscii(pattern)) return std::nullopt;
  std::string filter;
  if (pattern.starts_with("||")) {
    filter = "^[^:]+://+([^:/]+\\.)?";
    pattern.remove_prefix(2);
  } else if (pattern.starts_with("|")) {
    filter = "^";
    pattern.remove_prefix(1);
  } else {
    while (pattern.starts_with("*")) pattern.remove_prefix(1);
  }
  bool anchoredEnd = false;
  if (pattern.ends_with("|")) {
    anchoredEnd = true;
    pattern.remove_suffix(1);
  } else {
    while (pattern.ends_with("*")) pattern.remove_suffix(1);
  }
  // The bars at both ends are gone by now; one left inside has no translation, so the rule is
  // refused.
  if (pattern.find('|') != std::string_view::npos) return std::nullopt;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '*') {
      filter += ".*";
    } else if (c == '^') {
      const bool last = i + 1 == pattern.size();
      // "/ads^" becomes "/ads", then an optional group of one separator and anything after it,
      // then "$". It matches addresses ending in "/ads" or going on as "/ads/x", but not
      // "/adserver". The group reaches to the end of the address, so nothing may be added after
      // it.
      if (last && !anchoredEnd) {
        // A separator or the end of the address.
        return filter + "(" + std::string(kSeparatorClass) + ".*)?$";
      }
      // Inside the pattern, or before an end anchor, the separator must really be there and takes
      // up exactly one character.
      filter += kSeparatorClass;
    } else if (std::string_view(".+?()[]{}\\$").find(c) != std::string_view::npos) {
      // These are plain characters in a list but operators in the expression: "a.js?v" becomes
      // "a\.js\?v".
      filter += '\\';
      filter += c;
    } else {
      filter += c;
    }
  }
  if (anchoredEnd) filter += '$';
  // Reached by an empty pattern or one of stars alone; such a rule matches all addresses and is
  // narrowed by its options.
  if (filter.empty()) filter = ".*";
  return filter;
}

// An empty types set means no restriction by type. The views point at the constant tables and at
// literals, not at the list's text, so they stay valid after the line is gone.
struct NetworkOptions {
  std::set<std::string_view> types;
  std::set<std::string_view> excludedTypes;
  std::optional<std::string_view> loadType;
  bool caseSensitive = false;
  DomainLists domains;
};

// nullopt for an option the engine cannot express, so that the rule is skipped rather than
// made broader than its author meant.
std::optional<NetworkOptions> parseOptions(std::string_view text) {
  NetworkOptions options;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view option = text.substr(start, end - start);
    start = end + 1;
    const bool negated = option.starts_with('~');
    if (negated) option.remove_prefix(1);
    std::string_view value;
    if (std::size_t equals = option.find('='); equals != std::string_view::npos) {
      value = option.substr(equals + 1);
      option = option.substr(0, equals);
    }
    if (option == "domain" || option == "from") {
      // A negated "~domain=" is refused as well, because negation belongs to the single entries.
      std::optional<DomainLists> domains = parseDomains(value, '|');
      if (negated || !domains) return std::nullopt;
      options.domains = *domains;
    } else if (option == "third-party" || option == "3p") {
      // Negation swaps the two parties: "~third-party" is the same as "first-party". If several
      // such options are given, the last one counts.
      options.loadType = negated ? "first-party" : "third-party";
    } else if (option == "first-party" || option == "1p") {
      options.loadType = negated ? "third-party" : "first-party";
    } else if (option == "match-case" && !negated) {
      options.caseSensitive = true;
    } else if ((option == "important" || option == "all") && !negated) {
      // Nothing to narrow: the rule applies to every type.
    } else if (auto type = resourceTypeOf(option); type && value.empty()) {
      (negated ? options.excludedTypes : options.types).insert(*type);
    } else {
      // Besides unknown names this catches an empty option, a resource type with a value, and
      // "match-case", "important" or "all" when negated.
      return std::nullopt;
    }
  }
  // Exclusions count only when no type is named outright. "~script,~image" gives the other seven
  // types, while "font,~script" stays at "font".
  if (options.types.empty() && !options.excludedTypes.empty()) {
    for (std::string_view type : kAllResourceTypes) {
      if (!options.excludedTypes.contains(type)) options.types.insert(type);
    }
  }
  return options;
}

// A hiding rule as read, held back until all the exceptions are known.
struct HidingRule {
  std::string selector;
  DomainLists domains;
};

// Collects the rules of one list. Call addLine for the lines in order, then finish on the expiring
// object.
class Converter {
 public:
  void addLine(std::string_view line) {
    line = trimWhitespace(line);
    if (line.empty() || line.starts_with('!') || line.starts_with('[')) return;
    // The cosmetic test comes first, because addNetwork would take a "##" line for an address
    // pattern.
    const bool ok = isCosmetic(line) ? addCosmetic(line) : addNetwork(line);
    ++(ok ? result_.translated : result_.skipped);
  }

  // Callable on an rvalue only, since it moves the hiding rules and the result out and leaves the
  // converter spent.
  ConvertedFilterList finish(std::size_t rulesPerPart) && {
    // Must run before the split, so that the hiding rules are in rules_ and get divided too.
    for (HidingRule& rule : hidingRules_) addHidingRule(std::move(rule));
    // A size of zero would never advance the loop below.
    rulesPerPart = std::max<std::size_t>(rulesPerPart, 1);
    // Exceptions are not counted against rulesPerPart: five rules and one exception at two per
    // part give parts of 3, 3 and 2 entries.
    for (std::size_t first = 0; first < rules_.size(); first += rulesPerPart) {
      Json part = Json::array();
      const std::size_t last = std::min(rules_.size(), first + rulesPerPart);
      for (std::size_t i = first; i < last; ++i) part.push_back(rules_[i]);
      for (const Json& exception : exceptions_) part.push_back(exception);
      result_.parts.push_back(part.dump());
    }
    // Without rules the loop above makes no part, so the exceptions get one to themselves.
    if (rules_.empty() && !exceptions_.empty()) {
      result_.parts.push_back(Json(exceptions_).dump());
    }
    return std::move(result_);
  }

 private:
  // Position of the first "#" that opens a cosmetic marker, or npos. A "#" within an address, as
  // in "/page#top", is passed over. Markers that addCosmetic cannot translate are recognised too,
  // so that their lines are skipped instead of being read as addresses.
  static std::size_t cosmeticMarker(std::string_view line) {
    std::size_t marker = line.find('#');
    while (marker != std::string_view::npos) {
      std::string_view rest = line.substr(marker);
      for (std::string_view start : {"##", "#@#", "#?#", "#@?#", "#$#", "#@$#", "#%#", "#@%#"}) {
        if (rest.starts_with(start)) return marker;
      }
      marker = line.find('#', marker + 1);
    }
    return std::string_view::npos;
  }
  static bool isCosmetic(std::string_view line) {
    return cosmeticMarker(line) != std::string_view::npos;
  }

  bool addCosmetic(std::string_view line) {
    const std::size_t marker = cosmeticMarker(line);
    std::string_view rest = line.substr(marker);
    const bool exception = rest.starts_with("#@#");
    // Of the markers found, just "##" and "#@#" carry plain selectors; the rest are skipped.
    if (!exception && !rest.starts_with("##")) return false;
    std::string_view selector = trimWhitespace(rest.substr(exception ? 3 : 2));
    // "+js(...)" runs a scriptlet and "^" filters the page's source; neither is a selector a style
    // sheet could use.
    if (selector.empty() || selector.starts_with('+') || selector.starts_with('^') ||
        !isAscii(selector)) {
      return false;
    }
    for (std::string_view procedural : kProceduralSelectors) {
      if (selector.find(procedural) != std::string_view::npos) return false;
    }
    std::optional<DomainLists> domains;
    // A rule for all sites has nothing before the marker. It needs its own case, because
    // parseDomains refuses an empty text.
    if (marker == 0) {
      domains = DomainLists{};
    } else {
      domains = parseDomains(line.substr(0, marker), ',');
    }
    if (!domains) return false;
    if (exception) {
      // "~a.com#@#.ad" would spare the selector everywhere but on one site, which the set of
      // spared domains cannot hold.
      if (!domains->unlessDomain.empty()) return false;
      std::set<std::string>& spared = hidingExceptions_[std::string(selector)];
      // The empty string marks a selector spared on all sites. It cannot clash with a domain, as
      // those begin with "*".
      if (domains->ifDomain.empty()) spared.insert("");
      spared.insert(domains->ifDomain.begin(), domains->ifDomain.end());
    } else {
      hidingRules_.push_back({std::string(selector), std::move(*domains)});
    }
    return true;
  }

  // A hiding exception is applied here: the engine cannot undo one selector of a style sheet.
  void addHidingRule(HidingRule rule) {
    if (auto spared = hidingExceptions_.find(rule.selector); spared != hidingExceptions_.end()) {
      if (spared->second.contains("")) return;
      // A rule that names no sites to apply on takes the spared ones as further exclusions:
      // "##.ad" with "a.com#@#.ad" gets unless-domain "*a.com".
      if (rule.domains.ifDomain.empty()) {
        for (const std::string& domain : spared->second) {
          if (std::find(rule.domains.unlessDomain.begin(), rule.domains.unlessDomain.end(),
                        domain) == rule.domains.unlessDomain.end()) {
            rule.domains.unlessDomain.push_back(domain);
          }
        }
      } else {
        // A rule bound to sites loses the spared ones instead, since both lists may not stand in
        // one trigger: "a.com,b.com##.ad" with the same exception keeps "*b.com".
        std::erase_if(rule.domains.ifDomain,
                      [&](const std::string& domain) { return spared->second.contains(domain); });
        // With no site left the rule must go: addDomains would leave out the empty list, and the
        // selector would be hidden everywhere.
        if (rule.domains.ifDomain.empty()) return;
      }
    }
    // Hiding depends on the page's domain and not on an address, but a trigger needs a url-filter
    // all the same.
    Json trigger = {{"url-filter", ".*"}};
    addDomains(trigger, rule.domains);
    rules_.push_back({{"trigger", trigger},
                      {"action", {{"type", "css-display-none"}, {"selector", rule.selector}}}});
  }

  bool addNetwork(std::string_view line) {
    const bool exception = line.starts_with("@@");
    if (exception) line.remove_prefix(2);
    std::string_view pattern = line;
    std::string_view optionText;
    // Split at the last dollar sign, since the address may hold one itself: "/a$b$script" is the
    // pattern "/a$b" with the option "script".
    if (std::size_t dollar = line.rfind('$'); dollar != std::string_view::npos) {
      pattern = line.substr(0, dollar);
      optionText = line.substr(dollar + 1);
    }
    // A pattern between slashes is a regular expression, which may go beyond the engine's subset.
    // The length test keeps a lone "/" an ordinary pattern.
    if (pattern.size() >= 2 && pattern.starts_with('/') && pattern.ends_with('/')) return false;
    std::optional<NetworkOptions> options =
        optionText.empty() ? NetworkOptions{} : parseOptions(optionText);
    if (!options) return false;
    std::optional<std::string> filter = urlFilterFor(pattern);
    if (!filter) return false;

    Json trigger = {{"url-filter", *filter}};
    // Applies when "document" is the sole type; together with others the exception takes the
    // general way below. "@@||a.com^$document" becomes an exception for all addresses with
    // if-domain "*a.com".
    if (exception && options->types == std::set<std::string_view>{"document"}) {
      // A page exempted as a whole: every load of pages from that site.
      std::string_view host = pattern;
      if (!host.starts_with("||")) return false;
      host.remove_prefix(2);
      if (host.ends_with('^')) host.remove_suffix(1);
      // A path or wildcard left in the host fails here, so exemptions for part of a site are
      // skipped.
      std::optional<std::string> domain = domainForTrigger(host);
      if (!domain || !options->domains.ifDomain.empty() || !options->domains.unlessDomain.empty()) {
        return false;
      }
      trigger = {{"url-filter", ".*"}, {"if-domain", {*domain}}};
      exceptions_.push_back(
          {{"trigger", trigger}, {"action", {{"type", "ignore-previous-rules"}}}});
      return true;
    }
    if (options->caseSensitive) trigger["url-filter-is-case-sensitive"] = true;
    // Without this key the rule covers all types. Walking the constant table keeps the order the
    // same however the options were written.
    if (!options->types.empty()) {
      Json types = Json::array();
      for (std::string_view type : kAllResourceTypes) {
        if (options->types.contains(type)) types.push_back(type);
      }
      trigger["resource-type"] = types;
    }
    if (options->loadType) trigger["load-type"] = {*options->loadType};
    addDomains(trigger, options->domains);
    // Exceptions are kept apart from the blocking rules because finish has to place them behind
    // the rules of each part.
    Json rule = {{"trigger", trigger},
                 {"action", {{"type", exception ? "ignore-previous-rules" : "block"}}}};
    (exception ? exceptions_ : rules_).push_back(std::move(rule));
    return true;
  }

  ConvertedFilterList result_;
  std::vector<Json> rules_;
  std::vector<Json> exceptions_;
  std::vector<HidingRule> hidingRules_;
  // For each selector the domains it is spared on, in the "*" form; an empty string means all
  // sites.
  std::map<std::string, std::set<std::string>> hidingExceptions_;
};

}  // namespace

ConvertedFilterList convertFilterList(std::string_view listText, std::size_t rulesPerPart) {
  Converter converter;
  std::size_t start = 0;
  // The last line counts even without a newline at its end. Lines are views into listText, and the
  // converter copies what it keeps.
  while (start < listText.size()) {
    std::size_t end = listText.find('\n', start);
    if (end == std::string_view::npos) end = listText.size();
    converter.addLine(listText.substr(start, end - start));
    start = end + 1;
  }
  return std::move(converter).finish(rulesPerPart);
}

}  // namespace quill
