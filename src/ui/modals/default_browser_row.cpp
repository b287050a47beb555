#include "ui/modals/default_browser_row.h"
#include "base/utils/text_with.h"

#include <glib/gi18n.h>
#include <exception>

namespace quill {

DefaultBrowserRow::DefaultBrowserRow(DefaultBrowser& browser)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 12), browser_(browser) {
  state_.set_xalign(0);
  state_.set_hexpand(true);
  state_.set_wrap(true);
  button_.signal_clicked().connect([this] { makeDefault(); });
  append(state_);
  append(button_);
  refresh();
}

void DefaultBrowserRow::makeDefault() {
  failure_.clear();
  try {
    browser_.makeDefault();
  } catch (const std::exception& error) {
    failure_ = textWith(_("Could not make Quill the default browser: %s"), error.what());
  }
  refresh();
}

void DefaultBrowserRow::refresh() {
  const DefaultBrowser::Status status = browser_.status();
  const bool isDefault = status == DefaultBrowser::Status::isDefault;
  if (!failure_.empty()) {
    state_.set_text(failure_);
  } else if (isDefault) {
    state_.set_text(_("Quill is the default browser: links from other programs open here."));
  } else if (status == DefaultBrowser::Status::notInstalled) {
    state_.set_text(_("Install Quill to make it the default browser."));
  } else {
    state_.set_text(_("Links from other programs open in another browser."));
  }
  state_.set_css_classes(isDefault ? std::vector<Glib::ustring>{}
                                   : std::vector<Glib::ustring>{"quill-muted"});
  button_.set_visible(!isDefault);
  button_.set_sensitive(status == DefaultBrowser::Status::notDefault);
}

}  // namespace quill
