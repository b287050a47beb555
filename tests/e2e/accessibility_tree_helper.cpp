// Prints the accessibility tree of the desktop as a screen reader reads it over AT-SPI, one
// object a line: its depth, then role, name, description and the states that matter to a
// reader, separated by tabs. Runs in a process of its own, on the session bus of its
// environment, as libatspi keeps its connection for the life of a process.
#include <atspi/atspi.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kMaxDepth = 60;
constexpr int kMaxChildren = 500;

std::string oneLine(gchar* text) {
  std::string line = text ? text : "";
  g_free(text);
  for (char& c : line)
    if (c == '\n' || c == '\t') c = ' ';
  return line;
}

std::string statesOf(AtspiAccessible* object) {
  static constexpr std::pair<AtspiStateType, const char*> kNamed[] = {
      {ATSPI_STATE_SHOWING, "showing"},
      {ATSPI_STATE_FOCUSED, "focused"},
      {ATSPI_STATE_SELECTED, "selected"},
      {ATSPI_STATE_ACTIVE, "active"},
      {ATSPI_STATE_FOCUSABLE, "focusable"}};
  AtspiStateSet* set = atspi_accessible_get_state_set(object);
  std::string states;
  for (const auto& [state, name] : kNamed) {
    if (!atspi_state_set_contains(set, state)) continue;
    if (!states.empty()) states += ',';
    states += name;
  }
  g_object_unref(set);
  return states;
}

void print(AtspiAccessible* object, int depth) {
  GError* error = nullptr;
  const std::string role = oneLine(atspi_accessible_get_role_name(object, &error));
  g_clear_error(&error);
  const std::string name = oneLine(atspi_accessible_get_name(object, &error));
  g_clear_error(&error);
  const std::string description = oneLine(atspi_accessible_get_description(object, &error));
  g_clear_error(&error);
  std::printf("%d\t%s\t%s\t%s\t%s\n", depth, role.c_str(), name.c_str(), description.c_str(),
              statesOf(object).c_str());
  if (depth == kMaxDepth) return;
  const int count = atspi_accessible_get_child_count(object, &error);
  if (error) {
    std::fprintf(stderr, "children of %s: %s\n", role.c_str(), error->message);
    g_clear_error(&error);
    return;
  }
  for (int index = 0; index < count && index < kMaxChildren; ++index) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(object, index, &error);
    if (error) {
      std::fprintf(stderr, "child %d of %s: %s\n", index, role.c_str(), error->message);
      g_clear_error(&error);
      continue;
    }
    if (!child) continue;
    print(child, depth + 1);
    g_object_unref(child);
  }
}

}  // namespace

int main() {
  if (atspi_init() < 0) {
    std::fprintf(stderr, "cannot reach the accessibility bus\n");
    return 1;
  }
  AtspiAccessible* desktop = atspi_get_desktop(0);
  print(desktop, 0);
  g_object_unref(desktop);
  return 0;
}
