/*
 * Builds the shield's menu button and its popover once, then show() refills the same widgets from
 * each new BlockingShield, while the two callbacks carry clicks out to the owner.
 */
#include "ui/tiles/blocking_shield_button.h"

namespace quill {
namespace {

void setUpLabel(Gtk::Label& label) {
  label.set_xalign(0);
  label.set_wrap(true);
  // Lets a word longer than the line, such as a host name, break inside.
  label.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  label.set_max_width_chars(40);
}

}  // namespace

BlockingShieldButton::BlockingShieldButton(std::function<void()> toggleSite,
                                           std::function<void()> reloadWithout) {
  add_css_class("quill-blocking-shield");
  set_has_frame(false);
  set_focus_on_click(false);
  set_valign(Gtk::Align::CENTER);
  set_child(icon_);
  setUpLabel(heading_);
  heading_.add_css_class("heading");
  setUpLabel(detail_);
  content_.set_margin(8);
  content_.append(heading_);
  content_.append(detail_);
  content_.append(siteAction_);
  content_.append(reloadWithout_);
  popover_.set_child(content_);
  set_popover(popover_);
  // The popover closes first: the page reloads under it.
  siteAction_.signal_clicked().connect([this, toggleSite = std::move(toggleSite)] {
    popover_.popdown();
    toggleSite();
  });
  reloadWithout_.signal_clicked().connect([this, reloadWithout = std::move(reloadWithout)] {
    popover_.popdown();
    reloadWithout();
  });
  // Stays hidden until show() is given a shield that asks to be seen.
  set_visible(false);
}

void BlockingShieldButton::show(const BlockingShield& shield) {
  // Set before the comparison: a first shield equal to the default shield_ returns early, yet its
  // visibility must still apply.
  set_visible(shield.shown);
  if (shield == shield_) return;
  shield_ = shield;
  icon_.set_from_icon_name(shield.active ? "security-high-symbolic" : "security-low-symbolic");
  set_tooltip_text(shield.tooltip);
  if (shield.active) {
    add_css_class("quill-blocking");
  } else {
    remove_css_class("quill-blocking");
  }
  heading_.set_text(shield.heading);
  detail_.set_text(shield.detail);
  siteAction_.set_label(shield.siteAction);
  // An empty label means there is no action to offer for the site.
  siteAction_.set_visible(!shield.siteAction.empty());
  reloadWithout_.set_visible(shield.canReloadWithoutBlocking);
}

}  // namespace quill
