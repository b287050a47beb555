// Prints the accessibility tree of the desktop as a screen reader reads it over AT-SPI, one
// object a line: its depth, then role, name, description and the states that matter to a
// reader, separated by tabs. Runs in a process of its own, on the session bus of its
// environment, as libatspi keeps its connection for the life of a process.
//
//   (no arguments)   prints the tree
//   press NAME       presses the first push button named NAME, as a reader's user would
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

// The first push button named `name` at or below `object`, with a reference of its own.
AtspiAccessible* findButton(AtspiAccessible* object, const std::string& name, int depth) {
  GError* error = nullptr;
  const std::string role = oneLine(atspi_accessible_get_role_name(object, &error));
  g_clear_error(&error);
  if (role == "push button" && oneLine(atspi_accessible_get_name(object, &error)) == name)
    return static_cast<AtspiAccessible*>(g_object_ref(object));
  g_clear_error(&error);
  if (depth == kMaxDepth) return nullptr;
  const int count = atspi_accessible_get_child_count(object, &error);
  g_clear_error(&error);
  for (int index = 0; index < count && index < kMaxChildren; ++index) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(object, index, &error);
    g_clear_error(&error);
    if (!child) continue;
    AtspiAccessible* found = findButton(child, name, depth + 1);
    g_object_unref(child);
    if (found) return found;
  }
  return nullptr;
}

int press(AtspiAccessible* desktop, const std::string& name) {
  AtspiAccessible* button = findButton(desktop, name, 0);
  if (!button) {
    std::fprintf(stderr, "no push button named %s\n", name.c_str());
    return 1;
  }
  GError* error = nullptr;
  AtspiAction* action = atspi_accessible_get_action_iface(button);
  const bool done = action && atspi_action_do_action(action, 0, &error);
  if (!done)
    std::fprintf(stderr, "cannot press %s: %s\n", name.c_str(),
                 error ? error->message : "no action");
  g_clear_error(&error);
  if (action) g_object_unref(action);
  g_object_unref(button);
  return done ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (atspi_init() < 0) {
    std::fprintf(stderr, "cannot reach the accessibility bus\n");
    return 1;
  }
  AtspiAccessible* desktop = atspi_get_desktop(0);
  int status = 0;
  if (argc == 3 && std::string(argv[1]) == "press")
    status = press(desktop, argv[2]);
  else
    print(desktop, 0);
  g_object_unref(desktop);
  return status;
}
