/*
 * Converts between the toolkit's accelerator text, the labels that key events carry and the text
 * the interface shows. Parsing strips the modifiers from the front, turns the remaining key name
 * into an event label and then applies the rule on which keys a command may have. Writing goes the
 * other way, from the label back to a name. Both directions share one constant table, while
 * letters, digits and function keys are handled by rule. Matching needs no conversion, because a
 * parsed accelerator already holds the event's own label.
 */
#include "core/hotkeys/key_accelerator.h"

#include <glib/gi18n.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace quill {
namespace {

// Labels must stay unique in the table, since the lookup by label returns the first row that fits.
struct NamedKey {
  std::string_view name;   // the toolkit's key name
  std::string_view label;  // what the hub's events carry
  std::string_view shown;  // what the interface shows
};

// Printable keys are named by their character in the hub's events and by a word in
// accelerator texts.
constexpr std::array kNamedKeys{NamedKey{"bracketleft", "[", "["},
                                NamedKey{"bracketright", "]", "]"},
                                NamedKey{"comma", ",", ","},
                                NamedKey{"period", ".", "."},
                                NamedKey{"slash", "/", "/"},
                                NamedKey{"backslash", "\\", "\\"},
                                NamedKey{"semicolon", ";", ";"},
                                NamedKey{"apostrophe", "'", "'"},
                                NamedKey{"grave", "`", "`"},
                                NamedKey{"minus", "-", "-"},
                                NamedKey{"equal", "=", "="},
                                NamedKey{"plus", "+", "+"},
                                NamedKey{"space", " ", "Space"},
                                NamedKey{"Left", "Left", "←"},
                                NamedKey{"Right", "Right", "→"},
                                NamedKey{"Up", "Up", "↑"},
                                NamedKey{"Down", "Down", "↓"},
                                NamedKey{"Page_Up", "Page_Up", "Page Up"},
                                NamedKey{"Page_Down", "Page_Down", "Page Down"},
                                NamedKey{"Home", "Home", "Home"},
                                NamedKey{"End", "End", "End"},
                                NamedKey{"Insert", "Insert", "Insert"},
                                NamedKey{"Delete", "Delete", "Delete"},
                                NamedKey{"BackSpace", "BackSpace", "Backspace"},
                                NamedKey{"Return", "Return", "Enter"},
                                NamedKey{"Tab", "Tab", "Tab"},
                                NamedKey{"Escape", "Escape", "Esc"}};

constexpr int kLastFunctionKey = 24;

// The step through unsigned char matters: std::tolower is undefined for negative values, which the
// bytes of non-ASCII text can be.
std::string lowered(std::string_view text) {
  std::string result(text);
  std::ranges::transform(result, result.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

// Accepts F1 to F24, with a capital F. For "F12" the loop gives 1, then 1 * 10 + 2 = 12. "F05" is
// refused for its leading zero, so each function key has one spelling, and the size check leaves a
// lone "F" to the letters.
std::optional<int> functionKeyNumber(std::string_view name) {
  if (name.size() < 2 || name.size() > 3 || name[0] != 'F') return std::nullopt;
  int number = 0;
  for (const char c : name.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number < 1 || number > kLastFunctionKey || name[1] == '0') return std::nullopt;
  return number;
}

// The label of a key name, nothing for a name this program does not match.
std::optional<std::string> labelOf(std::string_view name) {
  // "t" and "T" both become "T", because events label letters in upper case and report Shift
  // separately.
  if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])))
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))));
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return std::string(name);
  if (functionKeyNumber(name)) return std::string(name);
  // Only the exact name counts: "bracketleft" gives "[", while a bare "[" or "page_up" gives
  // nothing.
  for (const NamedKey& key : kNamedKeys) {
    if (key.name == name) return std::string(key.label);
  }
  return std::nullopt;
}

// The pointer goes into the constant table, so it stays valid. Null means the label has no row, as
// with "T", "1" or "F11".
const NamedKey* namedKeyWithLabel(std::string_view label) {
  for (const NamedKey& key : kNamedKeys) {
    if (key.label == label) return &key;
  }
  return nullptr;
}

}  // namespace

std::optional<KeyAccelerator> KeyAccelerator::parse(std::string_view text) {
  KeyAccelerator accelerator;
  // Each pass consumes one <...> group: "<Control><Shift>t" sets control, then shift, and leaves
  // "t" as the key name. Order, letter case and repeats of modifiers make no difference.
  while (!text.empty() && text.front() == '<') {
    const std::size_t end = text.find('>');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string modifier = lowered(text.substr(1, end - 1));
    if (modifier == "control" || modifier == "ctrl" || modifier == "ctl" || modifier == "primary")
      accelerator.control = true;
    else if (modifier == "shift" || modifier == "shft")
      accelerator.shift = true;
    else if (modifier == "alt" || modifier == "mod1")
      accelerator.alt = true;
    else
      return std::nullopt;
    text.remove_prefix(end + 1);
  }
  const std::optional<std::string> label = labelOf(text);
  if (!label) return std::nullopt;
  accelerator.label = *label;
  // "<Shift>t" is refused because it is ordinary typing, while "<Shift>F5" passes.
  if (!accelerator.control && !accelerator.alt && !accelerator.isFunctionKey()) return std::nullopt;
  return accelerator;
}

bool KeyAccelerator::isFunctionKey() const {
  return functionKeyNumber(label).has_value();
}

// The fixed modifier order and lower-case letters give one spelling per key: "<Primary>T" parses
// and comes back as "<Control>t".
std::string KeyAccelerator::text() const {
  std::string result;
  if (control) result += "<Control>";
  if (shift) result += "<Shift>";
  if (alt) result += "<Alt>";
  if (const NamedKey* key = namedKeyWithLabel(label)) return result + std::string(key->name);
  if (label.size() == 1 && std::isalpha(static_cast<unsigned char>(label[0])))
    return result + lowered(label);
  return result + label;
}

// Alt comes before Shift here, unlike in text(), and letters stay in upper case.
std::string KeyAccelerator::displayText() const {
  std::string result;
  // Translators: the Control key as keyboard shortcuts are written, with their "+".
  if (control) result += _("Ctrl+");
  if (alt) result += "Alt+";
  // Translators: the Shift key as keyboard shortcuts are written, with their "+".
  if (shift) result += _("Shift+");
  if (const NamedKey* key = namedKeyWithLabel(label)) return result + std::string(key->shown);
  return result + label;
}

// Modifiers must be equal, not merely included: Ctrl+Shift+T does not match a plain Ctrl+T.
// Control is passed in because a KeyEvent has no field for it.
bool KeyAccelerator::matches(const KeyEvent& event, bool controlHeld) const {
  return event.label == label && controlHeld == control && event.shift == shift && event.alt == alt;
}

}  // namespace quill
