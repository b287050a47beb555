/*
 * Turns key events from the hub into workspace actions: adding, finding, switching and moving
 * tiles between them. handle() tries the configurable commands first, then the fixed keys that
 * need Control, and its result tells the hub whether to stop offering the event. The order of its
 * checks also decides which keys repeat while held.
 */
#include "core/hotkeys/workspace_keys.h"

#include <glib/gi18n.h>

#include "base/utils/debug_log.h"

namespace quill {
namespace {

// -1 for the page key up the list, +1 for the one down it.
std::optional<int> pageStepOf(const std::string& label) {
  if (label == "Page_Up") return -1;
  if (label == "Page_Down") return 1;
  return std::nullopt;
}

// Gives 0 when the label is not a single digit from 1 to 9, so the result can serve as a
// condition.
int workspaceDigitOf(const std::string& label) {
  return label.size() == 1 && label[0] >= '1' && label[0] <= '9' ? label[0] - '0' : 0;
}

}  // namespace

WorkspaceKeys::WorkspaceKeys(KeyboardHub& keyboard, WorkspaceActions& actions,
                             std::function<void()> openSwitcher, std::function<bool()> enabled)
    : keyboard_(keyboard),
      actions_(actions),
      openSwitcher_(std::move(openSwitcher)),
      enabled_(std::move(enabled)) {
  handlerId_ = keyboard_.addHandler([this](const KeyEvent& event) { return handle(event); });
}

WorkspaceKeys::~WorkspaceKeys() {
  dispose();
}

void WorkspaceKeys::dispose() {
  if (handlerId_) keyboard_.removeHandler(*handlerId_);
  handlerId_.reset();
}

const std::vector<WorkspaceKeys::HelpRow>& WorkspaceKeys::helpRows() {
  static const std::vector<HelpRow> rows{
      {N_("Previous / next workspace"), N_("Ctrl+Page Up / Page Down")},
      {N_("Workspace 1…9"), "Ctrl+Alt+1…9"},
      {N_("Move tile to previous / next workspace"), N_("Ctrl+Shift+Page Up / Page Down")}};
  return rows;
}

bool WorkspaceKeys::handle(const KeyEvent& event) {
  if (event.type == KeyEvent::Type::up) return false;
  if (enabled_ && !enabled_()) return false;
  // Only a first down counts, or holding the key would add workspace after workspace.
  if (event.type == KeyEvent::Type::down && keyboard_.pressed(KeyCommand::newWorkspace, event)) {
    actions_.newWorkspace();
    return true;
  }
  if (event.type == KeyEvent::Type::down && keyboard_.pressed(KeyCommand::findOpenPage, event)) {
    // The key is taken even when no switcher was given.
    if (openSwitcher_) openSwitcher_();
    return true;
  }
  // The commands above have Control checked by pressed(); the fixed keys below rely on this test.
  if (!keyboard_.isModifierPressed()) return false;
  if (const auto step = pageStepOf(event.label)) {
    if (event.alt) return false;
    if (event.shift) {
      debugLog("[Workspaces] Move the active tile " + std::string(*step < 0 ? "back" : "on"));
      actions_.moveActiveTile(*step);
    } else {
      actions_.showNeighbour(*step);
    }
    return true;
  }
  // Placed after the page keys, which may repeat; a held digit switches once and its repeats are
  // left to other handlers.
  if (event.type == KeyEvent::Type::repeat) return false;
  if (const int digit = workspaceDigitOf(event.label); digit && event.alt && !event.shift) {
    // Workspaces are indexed from zero: the key 3 shows index 2.
    actions_.showWorkspace(static_cast<std::size_t>(digit - 1));
    return true;
  }
  return false;
}

}  // namespace quill
