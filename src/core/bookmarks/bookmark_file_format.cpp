#include "core/bookmarks/bookmark_file_format.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "base/utils/text.h"

namespace quill {
namespace {

void appendUtf8(std::string& out, char32_t c) {
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  char bytes[6];
  const int length = g_unichar_to_utf8(static_cast<gunichar>(c), bytes);
  out.append(bytes, static_cast<std::size_t>(length));
}

std::string fromUtf16(std::string_view text, bool bigEndian) {
  std::string out;
  out.reserve(text.size());
  auto unitAt = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(text[i]);
    const auto b = static_cast<unsigned char>(text[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    char32_t unit = unitAt(i);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < text.size()) {
      const char32_t low = unitAt(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    appendUtf8(out, unit);
  }
  return out;
}

// Windows-1252, which old exports and Latin-1 files use alike (its 0x80..0x9F are printable).
std::string fromWindows1252(std::string_view text) {
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (c < 0x80) {
      out += byte;
    } else {
      appendUtf8(out, c < 0xA0 ? kHigh[c - 0x80] : c);
    }
  }
  return out;
}

std::string asUtf8(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (text.starts_with("\xFF\xFE")) return fromUtf16(text.substr(2), false);
  if (text.starts_with("\xFE\xFF")) return fromUtf16(text.substr(2), true);
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return std::string(text);
  return fromWindows1252(text);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return g_ascii_tolower(x) == g_ascii_tolower(y);
         });
}

std::string decodeEntities(std::string_view text) {
  static constexpr std::pair<std::string_view, char32_t> kNamed[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t end = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
    if (end == std::string_view::npos || end - i > 12) {
      out += text[i];
      continue;
    }
    const std::string_view name = text.substr(i + 1, end - i - 1);
    std::optional<char32_t> value;
    if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string digits(name.substr(hex ? 2 : 1));
      char* stop = nullptr;
      const unsigned long long number = std::strtoull(digits.c_str(), &stop, hex ? 16 : 10);
      if (!digits.empty() && *stop == '\0' && g_ascii_isxdigit(digits[0]))
        value = number > 0x10FFFF ? char32_t{0xFFFD} : static_cast<char32_t>(number);
    } else {
      for (const auto& [entity, c] : kNamed) {
        if (equalsIgnoringCase(name, entity)) value = c;
      }
    }
    if (!value) {
      out += text[i];
      continue;
    }
    appendUtf8(out, *value);
    i = end;
  }
  return out;
}

// Runs of white space, line breaks included, as one space; ends trimmed.
std::string collapsedText(std::string_view raw) {
  std::string out;
  bool space = false;
  for (char c : decodeEntities(raw)) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

struct Tag {
  std::string name;  // lower case; "/dl" for a closing tag
  std::vector<std::pair<std::string, std::string>> attributes;  // names lower case
  std::size_t end = 0;                                          // just past '>'

  std::string attribute(std::string_view wanted) const {
    for (const auto& [name, value] : attributes) {
      if (name == wanted) return value;
    }
    return "";
  }
};

bool isNameCharacter(char c) {
  return g_ascii_isalnum(c) || c == '_' || c == '-' || c == ':';
}

// The tag at `at` (a '<'); nothing for a comment, a declaration or a stray '<'.
std::optional<Tag> readTag(std::string_view text, std::size_t at, std::size_t* next) {
  if (text.substr(at).starts_with("<!--")) {
    const std::size_t close = text.find("-->", at + 4);
    *next = close == std::string_view::npos ? text.size() : close + 3;
    return std::nullopt;
  }
  std::size_t i = at + 1;
  Tag tag;
  if (i < text.size() && text[i] == '/') tag.name += text[i++];
  while (i < text.size() && isNameCharacter(text[i])) tag.name += g_ascii_tolower(text[i++]);
  if (tag.name.empty() || tag.name == "/") {
    const std::size_t close = text.find('>', at);
    *next = text[at + 1] == '!' && close != std::string_view::npos ? close + 1 : at + 1;
    return std::nullopt;
  }
  while (i < text.size() && text[i] != '>') {
    if (!isNameCharacter(text[i])) {
      ++i;
      continue;
    }
    std::string name;
    while (i < text.size() && isNameCharacter(text[i])) name += g_ascii_tolower(text[i++]);
    while (i < text.size() && text[i] == ' ') ++i;
    std::string value;
    if (i < text.size() && text[i] == '=') {
      ++i;
      while (i < text.size() && text[i] == ' ') ++i;
      if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        const char quote = text[i++];
        const std::size_t close = text.find(quote, i);
        const std::size_t stop = close == std::string_view::npos ? text.size() : close;
        value = decodeEntities(text.substr(i, stop - i));
        i = std::min(text.size(), stop + 1);
      } else {
        const std::size_t start = i;
        while (i < text.size() && text[i] != '>' && !g_ascii_isspace(text[i])) ++i;
        value = decodeEntities(text.substr(start, i - start));
      }
    }
    tag.attributes.emplace_back(std::move(name), std::move(value));
  }
  tag.end = std::min(text.size(), i + 1);
  *next = tag.end;
  return tag;
}

// The text up to the next tag.
std::string_view textAfter(std::string_view text, std::size_t from) {
  const std::size_t stop = std::min(text.find('<', from), text.size());
  return text.substr(from, stop - from);
}

// ADD_DATE is in seconds; a few writers put milliseconds or microseconds there.
std::int64_t addedFromAttribute(const std::string& value) {
  char* stop = nullptr;
  const long long number = std::strtoll(value.c_str(), &stop, 10);
  if (value.empty() || *stop != '\0' || number <= 0) return 0;
  if (number < 100'000'000'000LL) return number * 1000;
  if (number < 100'000'000'000'000LL) return number;
  return number / 1000;
}

std::vector<std::string> tagsFromAttribute(const std::string& value) {
  std::vector<std::string> tags;
  std::size_t start = 0;
  while (start <= value.size()) {
    const std::size_t comma = std::min(value.find(',', start), value.size());
    tags.emplace_back(trimWhitespace(std::string_view(value).substr(start, comma - start)));
    start = comma + 1;
  }
  return tags;
}

// Addresses a bookmark may not keep: a file from anywhere must not plant scripts the user runs by
// picking a suggestion.
bool isRefusedAddress(std::string_view url) {
  const std::string lower = toLowerAscii(trimWhitespace(url));
  for (std::string_view scheme : {"javascript:", "data:", "vbscript:", "place:"}) {
    if (lower.starts_with(scheme)) return true;
  }
  return false;
}

struct FolderNode {
  std::string name;
  // In the order first met: a bookmark (its index) or a folder (children's index, negated - 1).
  std::vector<std::ptrdiff_t> items;
  std::vector<std::unique_ptr<FolderNode>> children;

  FolderNode& child(const std::string& childName) {
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (children[i]->name == childName) return *children[i];
    }
    children.push_back(std::make_unique<FolderNode>());
    children.back()->name = childName;
    items.push_back(-static_cast<std::ptrdiff_t>(children.size()));
    return *children.back();
  }
};

void writeFolder(const FolderNode& node, const std::vector<Bookmark>& bookmarks, int depth,
                 std::string& out) {
  const std::string indent(static_cast<std::size_t>(depth) * 4, ' ');
  for (std::ptrdiff_t item : node.items) {
    if (item < 0) {
      const FolderNode& folder = *node.children[static_cast<std::size_t>(-item - 1)];
      out += indent + "<DT><H3>" + htmlEscaped(folder.name) + "</H3>\n" + indent + "<DL><p>\n";
      writeFolder(folder, bookmarks, depth + 1, out);
      out += indent + "</DL><p>\n";
      continue;
    }
    const Bookmark& bookmark = bookmarks[static_cast<std::size_t>(item)];
    out += indent + "<DT><A HREF=\"" + htmlEscaped(bookmark.url) + "\"";
    if (bookmark.added > 0) out += " ADD_DATE=\"" + std::to_string(bookmark.added / 1000) + "\"";
    if (!bookmark.tags.empty()) {
      std::string tags;
      for (std::string tag : bookmark.tags) {
        std::replace(tag.begin(), tag.end(), ',', ' ');
        tags += (tags.empty() ? "" : ",") + tag;
      }
      out += " TAGS=\"" + htmlEscaped(tags) + "\"";
    }
    out += ">" + htmlEscaped(bookmark.title) + "</A>\n";
  }
}

}  // namespace

ImportedBookmarks BookmarkFileFormat::parse(std::string_view original, ProfileId profile) {
  const std::string text = asUtf8(original);
  const std::string_view view(text);
  if (view.find("NETSCAPE-Bookmark-file") == std::string_view::npos) {
    const std::string lower = toLowerAscii(view.substr(0, 64 * 1024));
    if (lower.find("<dl") == std::string::npos)
      throw std::runtime_error("this is not a bookmark file");
  }
  ImportedBookmarks imported;
  std::vector<std::string> folders;
  // For each open <DL>: whether it opened a named folder.
  std::vector<bool> named;
  std::optional<std::string> heading;
  std::size_t at = view.find('<');
  while (at != std::string_view::npos && at < view.size()) {
    std::size_t next = at + 1;
    const std::optional<Tag> tag = readTag(view, at, &next);
    if (tag && tag->name == "h3") {
      heading = collapsedText(textAfter(view, tag->end));
    } else if (tag && tag->name == "dl") {
      named.push_back(heading.has_value());
      if (heading) folders.push_back(heading->empty() ? "Folder" : *heading);
      heading.reset();
    } else if (tag && tag->name == "/dl" && !named.empty()) {
      if (named.back()) folders.pop_back();
      named.pop_back();
    } else if (tag && tag->name == "a") {
      Bookmark bookmark{0,
                        profile,
                        std::string(trimWhitespace(tag->attribute("href"))),
                        collapsedText(textAfter(view, tag->end)),
                        tagsFromAttribute(tag->attribute("tags")),
                        folders,
                        addedFromAttribute(tag->attribute("add_date"))};
      std::optional<Bookmark> kept = isRefusedAddress(bookmark.url)
                                         ? std::nullopt
                                         : BookmarkCollection::bounded(std::move(bookmark));
      if (kept && imported.bookmarks.size() < BookmarkLimits::kMaxBookmarks) {
        imported.bookmarks.push_back(std::move(*kept));
      } else {
        ++imported.skipped;
      }
    }
    at = view.find('<', next);
  }
  return imported;
}

std::string BookmarkFileFormat::format(const std::vector<Bookmark>& bookmarks) {
  FolderNode root;
  for (std::size_t i = 0; i < bookmarks.size(); ++i) {
    FolderNode* node = &root;
    for (const std::string& name : bookmarks[i].folder) node = &node->child(name);
    node->items.push_back(static_cast<std::ptrdiff_t>(i));
  }
  std::string out =
      "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
      "<!-- This is an automatically generated file.\n"
      "     It will be read and overwritten.\n"
      "     DO NOT EDIT! -->\n"
      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
      "<TITLE>Bookmarks</TITLE>\n"
      "<H1>Bookmarks</H1>\n"
      "<DL><p>\n";
  writeFolder(root, bookmarks, 1, out);
  out += "</DL><p>\n";
  return out;
}

Task<ImportedBookmarks> BookmarkFileFormat::importFile(FileQueue& files, std::string path,
                                                       ProfileId profile) {
  auto result = std::make_shared<ImportedBookmarks>();
  auto missing = std::make_shared<bool>(false);
  std::function<void(std::optional<std::string>)> parseOnWorker =
      [result, missing, profile](std::optional<std::string> text) {
        if (!text) {
          *missing = true;
          return;
        }
        *result = parse(*text, profile);
      };
  co_await files.readThen(path, std::move(parseOnWorker));
  if (*missing) throw std::runtime_error("the file does not exist");
  co_return std::move(*result);
}

Task<void> BookmarkFileFormat::exportFile(FileQueue& files, std::string path,
                                          std::vector<Bookmark> bookmarks) {
  auto snapshot = std::make_shared<const std::vector<Bookmark>>(std::move(bookmarks));
  std::function<std::string()> produce = [snapshot] { return format(*snapshot); };
  co_await files.writeProduced(path, std::move(produce));
}

}  // namespace quill
