#pragma once

#include <functional>
#include <string>

namespace quill {

// What the screens do for the coordinator. Unset hooks do nothing.
struct ScreenHooks {
  // Runs the callback after the next frame has been drawn.
  std::function<void(std::function<void()>)> afterNextFrame;
  // Takes the keyboard focus from whatever widget of the app holds it.
  std::function<void()> clearUiFocus;
  std::function<void()> openHelpDialog;
  // Moves the keyboard focus into the tile's page (its web view).
  std::function<void(const std::string& tileId)> focusPage;
  std::function<void()> openSettingsDialog;
  // Opens the search over every open page of every workspace.
  std::function<void()> openPageSwitcher;
  // Opens the history view of the active tile's profile.
  std::function<void()> openHistoryView;
};

}  // namespace quill
