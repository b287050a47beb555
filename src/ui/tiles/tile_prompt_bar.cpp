/*
 * Asks a question in a tile and runs the chosen answer, refusing presses until the question has
 * settled in place. ask() builds the buttons and restarts gate_; painted() restarts it again
 * whenever a button has moved. Clicks and button keys pass capture-phase controllers that ask the
 * gate first. An accepted click goes through answer(), which runs the matching entry of runs_ on
 * the next idle turn. The window and frame clock are watched only while the bar is realized and
 * mapped.
 */
#include "ui/tiles/tile_prompt_bar.h"

#include <glib/gi18n.h>
#include <glibmm/main.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/root.h>
#include <gtkmm/window.h>

#include <cmath>

#include "base/async/guarded_callback.h"
#include "base/utils/text_with.h"
#include "ui/controls/tooltip.h"
#include "views/button_press_keys.h"

namespace quill {
namespace {}  // namespace

TilePromptBar::~TilePromptBar() {
  // The pending callback holds its own copy of the answer and would still run after the bar is
  // gone.
  pendingAnswer_.disconnect();
  stopWatchingPlace();
  stopWatchingKeysOfWindow();
}

TilePromptBar::TilePromptBar(const EventLoop& loop)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 8), gate_(loop) {
  add_css_class("quill-tile-prompt");
  set_visible(false);
  message_.set_xalign(0);
  message_.set_wrap(true);
  message_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  message_.add_css_class("quill-tile-prompt-message");
  detail_.set_xalign(0);
  detail_.set_ellipsize(Pango::EllipsizeMode::END);
  detail_.add_css_class("quill-muted");
  detail_.add_css_class("caption");
  texts_.append(message_);
  texts_.append(detail_);
  content_.set_hexpand(true);
  close_.set_icon_name("window-close-symbolic");
  close_.add_css_class("flat");
  close_.set_valign(Gtk::Align::CENTER);
  close_.signal_clicked().connect([this] {
    if (!dismiss_) return;
    pendingAnswer_.disconnect();
    // Runs a copy on the next idle turn, because dismissing may change this bar while its close
    // button is still handling the click. A second click replaces the first, so only one runs.
    pendingAnswer_ = Glib::signal_idle().connect([dismiss = dismiss_] {
      dismiss();
      return false;
    });
  });
  append(content_);
  append(close_);

  auto keys = Gtk::EventControllerKey::create();
  keys->signal_key_pressed().connect(
      [this](guint key, guint, Gdk::ModifierType) {
        if (key != GDK_KEY_Escape || !dismiss_) return false;
        // Called through a copy, as the callback may lead to clear(), which resets dismiss_ while
        // it runs.
        auto dismiss = dismiss_;
        dismiss();
        return true;
      },
      false);
  add_controller(keys);
  holdPressesUntilSettled();
}

// Presses are taken before the buttons see them, so a refused one does not reach them at all
// (a press begun too early is refused up to its release).
void TilePromptBar::holdPressesUntilSettled() {
  auto press = Gtk::GestureClick::create();
  press->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  // Zero listens to every mouse button; the default is the primary one alone.
  press->set_button(0);
  press->signal_pressed().connect([this, gesture = press.get()](int, double, double) {
    if (!gate_.settled()) gesture->set_state(Gtk::EventSequenceState::CLAIMED);
  });
  add_controller(press);
  auto keys = Gtk::EventControllerKey::create();
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [this](guint key, guint keycode, Gdk::ModifierType) {
        // Only keys that press a button are held back; others, such as Escape, pass on to their
        // handlers.
        return pressesButton(key) && !gate_.mayAnswerWithKey(keycode);
      },
      false);
  add_controller(keys);
  // The window is known once the bar is realized, so the key watch starts there and ends with
  // unrealize.
  signal_realize().connect([this] { watchKeysOfWindow(); });
  signal_unrealize().connect([this] { stopWatchingKeysOfWindow(); });
  signal_map().connect([this] { watchPlace(); });
  signal_unmap().connect([this] { stopWatchingPlace(); });
}

// Follows keys in the whole window, also those pressed while the focus is outside the bar. Capture
// runs from the window inwards, so the gate hears of a key before the bar's own controller asks
// about it.
void TilePromptBar::watchKeysOfWindow() {
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  if (!window || windowKeys_) return;
  windowKeys_ = Gtk::EventControllerKey::create();
  windowKeys_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  windowKeys_->signal_key_pressed().connect(
      [this](guint, guint keycode, Gdk::ModifierType) {
        gate_.keyDown(keycode);
        // Only listens: the key goes on to whatever has the focus.
        return false;
      },
      false);
  windowKeys_->signal_key_released().connect(
      [this](guint, guint keycode, Gdk::ModifierType) { gate_.keyUp(keycode); });
  window->add_controller(windowKeys_);
}

void TilePromptBar::stopWatchingKeysOfWindow() {
  if (!windowKeys_) return;
  // The owner is asked of the controller itself, so this does not depend on the bar still being in
  // that window.
  auto* controller = GTK_EVENT_CONTROLLER(windowKeys_->gobj());
  if (GtkWidget* owner = gtk_event_controller_get_widget(controller))
    gtk_widget_remove_controller(owner, controller);
  windowKeys_.reset();
}

// Checked after each frame the window draws anyway: whatever moves the question (another bar
// above it, the tile's new place or size, the answers flowing under the text) draws a frame.
void TilePromptBar::watchPlace() {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(gobj()));
  if (!clock || frameClock_) return;
  // Keeps its own reference, so the handler can still be disconnected when the bar no longer has
  // this clock.
  frameClock_.reset(GDK_FRAME_CLOCK(g_object_ref(clock)));
  paintedHandler_ = connectGuarded<"Following where a question is", &TilePromptBar::painted>(
      clock, "after-paint", this);
}

void TilePromptBar::stopWatchingPlace() {
  if (frameClock_ && paintedHandler_)
    g_signal_handler_disconnect(frameClock_.get(), paintedHandler_);
  paintedHandler_ = 0;
  frameClock_.reset();
  place_.clear();
}

void TilePromptBar::painted(GdkFrameClock*, gpointer self) {
  auto& bar = *static_cast<TilePromptBar*>(self);
  if (!bar.get_visible()) return;
  std::string place = bar.place();
  if (place == bar.place_) return;
  bar.place_ = std::move(place);
  bar.gate_.restart();
}

// Writes the buttons' bounds within the window as text for comparison. Values are rounded to whole
// pixels, so a button at 12.3, 40, 80 by 34 gives "12,40,80,34," and a shift to 12.4 does not
// count as a move. A button whose bounds cannot be computed is left out.
std::string TilePromptBar::place() {
  auto* root = get_root();
  if (!root) return {};
  std::string place;
  for (Gtk::Button* button : actionButtons_) {
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(GTK_WIDGET(button->gobj()), GTK_WIDGET(root->gobj()), &bounds))
      continue;
    for (float value : {bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height})
      place += std::to_string(std::lround(value)) + ",";
  }
  return place;
}

void TilePromptBar::ask(const std::string& message, const std::string& detail,
                        std::vector<Action> actions, std::function<void()> dismiss,
                        const std::string& dismissed) {
  dismiss_ = std::move(dismiss);
  std::string shown = message + '\n' + detail + '\n' + dismissed;
  // Replaced even when the question looks the same: the buttons hold only an index, so the ones
  // kept then run the new callbacks. With labels and texts equal, the number and order of buttons
  // are equal too.
  runs_.clear();
  for (Action& action : actions) {
    shown += '\n' + action.label;
    // Only the callback is moved out; the label and the suggested flag are still read below.
    runs_.push_back(std::move(action.run));
  }
  // The same question stays as it is: a button keeps its focus.
  if (shown == shown_ && get_visible()) return;
  shown_ = shown;
  message_.set_text(message);
  detail_.set_text(detail);
  detail_.set_visible(!detail.empty());
  setTooltip(close_, textWith(_("Close (%s)"), dismissed));
  for (Gtk::Button* button : actionButtons_) content_.removeAction(*button);
  actionButtons_.clear();
  for (std::size_t i = 0; i < actions.size(); ++i) {
    auto* button = Gtk::make_managed<Gtk::Button>(actions[i].label);
    if (actions[i].suggested) button->add_css_class("suggested-action");
    button->signal_clicked().connect([this, i] { answer(i); });
    content_.appendAction(*button);
    actionButtons_.push_back(button);
  }
  gate_.restart();
  // Forgets the old position, so the first frame that draws the new buttons restarts the gate once
  // more.
  place_.clear();
  set_visible(true);
}

// Answered on the next turn: the answer changes this bar, whose button is still being clicked.
void TilePromptBar::answer(std::size_t index) {
  // After clear() there are no answers left, so a late click does nothing.
  if (index >= runs_.size()) return;
  pendingAnswer_.disconnect();
  pendingAnswer_ = Glib::signal_idle().connect([run = runs_[index]] {
    run();
    return false;
  });
}

void TilePromptBar::clear() {
  dismiss_ = nullptr;
  runs_.clear();
  shown_.clear();
  // Asked before hiding, since a hidden bar no longer holds the focus and could not tell that it
  // had it.
  if (get_visible() && focusOnClose_ && hasFocusInside()) focusOnClose_();
  set_visible(false);
}

bool TilePromptBar::hasFocusInside() {
  auto* root = get_root();
  GtkWidget* focus = root ? gtk_root_get_focus(root->gobj()) : nullptr;
  return focus &&
         (focus == GTK_WIDGET(gobj()) || gtk_widget_is_ancestor(focus, GTK_WIDGET(gobj())));
}

// Finds a button by its exact label; the first one wins when two are alike, and null means there
// is none.
Gtk::Button* TilePromptBar::actionButton(const std::string& label) {
  for (Gtk::Button* button : actionButtons_) {
    if (button->get_label() == Glib::ustring(label)) return button;
  }
  return nullptr;
}

}  // namespace quill
