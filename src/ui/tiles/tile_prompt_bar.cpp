#include "ui/tiles/tile_prompt_bar.h"

#include <glibmm/main.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/root.h>

#include "ui/controls/tooltip.h"

namespace quill {

TilePromptBar::~TilePromptBar() {
  pendingAnswer_.disconnect();
}

TilePromptBar::TilePromptBar() : Gtk::Box(Gtk::Orientation::HORIZONTAL, 8) {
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
        auto dismiss = dismiss_;
        dismiss();
        return true;
      },
      false);
  add_controller(keys);
}

void TilePromptBar::ask(const std::string& message, const std::string& detail,
                        std::vector<Action> actions, std::function<void()> dismiss,
                        const std::string& dismissed) {
  dismiss_ = std::move(dismiss);
  std::string shown = message + '\n' + detail + '\n' + dismissed;
  runs_.clear();
  for (Action& action : actions) {
    shown += '\n' + action.label;
    runs_.push_back(std::move(action.run));
  }
  // The same question stays as it is: a button keeps its focus.
  if (shown == shown_ && get_visible()) return;
  shown_ = shown;
  message_.set_text(message);
  detail_.set_text(detail);
  detail_.set_visible(!detail.empty());
  setTooltip(close_, "Close (" + dismissed + ")");
  for (Gtk::Button* button : actionButtons_) content_.removeAction(*button);
  actionButtons_.clear();
  for (std::size_t i = 0; i < actions.size(); ++i) {
    auto* button = Gtk::make_managed<Gtk::Button>(actions[i].label);
    if (actions[i].suggested) button->add_css_class("suggested-action");
    button->signal_clicked().connect([this, i] { answer(i); });
    content_.appendAction(*button);
    actionButtons_.push_back(button);
  }
  set_visible(true);
}

// Answered on the next turn: the answer changes this bar, whose button is still being clicked.
void TilePromptBar::answer(std::size_t index) {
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
  if (get_visible() && focusOnClose_ && hasFocusInside()) focusOnClose_();
  set_visible(false);
}

bool TilePromptBar::hasFocusInside() {
  auto* root = get_root();
  GtkWidget* focus = root ? gtk_root_get_focus(root->gobj()) : nullptr;
  return focus &&
         (focus == GTK_WIDGET(gobj()) || gtk_widget_is_ancestor(focus, GTK_WIDGET(gobj())));
}

Gtk::Button* TilePromptBar::actionButton(const std::string& label) {
  for (Gtk::Button* button : actionButtons_) {
    if (button->get_label() == Glib::ustring(label)) return button;
  }
  return nullptr;
}

}  // namespace quill
