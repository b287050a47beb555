/*
 * Turns key presses and calls into requests to the web view host, and records per tile what the
 * host reports back. Asking for the reader does not mark it as shown: that happens when the host's
 * report arrives in stateChanged, which then tells the listeners. Reports and keys come in only
 * between start() and dispose().
 */
#include "core/page/reader_mode.h"

#include "base/async/run_without_waiting.h"

namespace quill {

ReaderMode::ReaderMode(WebViewHost& host, TileManager& tiles, KeyboardHub& keyboard,
                       std::function<bool()> enabled)
    : host_(host), tiles_(tiles), keyboard_(keyboard), enabled_(std::move(enabled)) {}

ReaderMode::~ReaderMode() {
  dispose();
}

void ReaderMode::start() {
  // The key handler doubles as the mark of having started, so a second call does not subscribe
  // twice.
  if (keyHandler_) return;
  subscriptions_.push_back(
      host_.readerStateEvents().listen([this](const ReaderState& state) { stateChanged(state); }));
  subscriptions_.push_back(host_.readerAvailabilityEvents().listen(
      [this](const ReaderAvailability& availability) { availabilityChanged(availability); }));
  keyHandler_ = keyboard_.addHandler([this](const KeyEvent& event) { return handleKey(event); });
}

void ReaderMode::dispose() {
  subscriptions_.clear();
  if (keyHandler_) keyboard_.removeHandler(*keyHandler_);
  keyHandler_.reset();
}

std::string ReaderMode::problem(const std::string& tileId) const {
  const auto it = problems_.find(tileId);
  return it == problems_.end() ? std::string() : it->second;
}

void ReaderMode::toggle(const std::string& tileId) {
  if (!tiles_.findTile(tileId)) return;
  if (shown(tileId)) {
    runWithoutWaiting(host_.leaveReader(tileId), "Leaving the reader view");
    return;
  }
  // The old problem goes before the new try; if this one fails too, stateChanged stores the new
  // reason.
  problems_.erase(tileId);
  runWithoutWaiting(host_.showReader(ShowReaderArguments{tileId, dark_, kFontSize}),
                    "Opening the reader view");
}

void ReaderMode::setDark(bool dark) {
  if (dark == dark_) return;
  dark_ = dark;
  for (const std::string& tileId : shown_)
    runWithoutWaiting(host_.showReader(ShowReaderArguments{tileId, dark_, kFontSize}),
                      "Drawing the reader view in the new look");
}

bool ReaderMode::handleKey(const KeyEvent& event) {
  if (event.type != KeyEvent::Type::down) return false;
  const auto& active = tiles_.activeTileId();
  if (!active) return false;
  // Escape is looked at before `enabled_`, so the reader can be left even while hotkeys are off.
  if (event.label == "Escape" && shown(*active)) {
    toggle(*active);
    return true;
  }
  if (!keyboard_.pressed(KeyCommand::readerView, event)) return false;
  if (enabled_ && !enabled_()) return false;
  toggle(*active);
  return true;
}

void ReaderMode::stateChanged(const ReaderState& state) {
  // A report can arrive after its tile has closed; it must not leave an entry behind.
  if (!tiles_.findTile(state.tileId)) return;
  if (state.shown)
    shown_.insert(state.tileId);
  else
    shown_.erase(state.tileId);
  if (state.problem.empty())
    problems_.erase(state.tileId);
  else
    problems_[state.tileId] = state.problem;
  notifyListeners();
}

void ReaderMode::availabilityChanged(const ReaderAvailability& availability) {
  if (!tiles_.findTile(availability.tileId)) return;
  // A repeated report, such as available twice in a row, ends here without waking the listeners.
  if (availability.available == this->available(availability.tileId)) return;
  if (availability.available)
    available_.insert(availability.tileId);
  else
    available_.erase(availability.tileId);
  notifyListeners();
}

}  // namespace quill
