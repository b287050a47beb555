/*
 * Runs one callback on a click and shows either the reader view's state or the reason it failed. A
 * shown reader wins over a problem.
 */
#include "ui/tiles/reader_button.h"

#include <glib/gi18n.h>

#include "ui/controls/icon_button.h"
#include "ui/controls/tooltip.h"

namespace quill {

ReaderButton::ReaderButton(std::function<void()> toggle) {
  makeIconButton(*this, "x-office-document-symbolic", _("Reader view (Ctrl+Alt+R)"));
  add_css_class("quill-reader-button");
  set_visible(false);
  signal_clicked().connect(std::move(toggle));
}

void ReaderButton::show(bool readerShown, const std::string& problem) {
  set_visible(readerShown || !problem.empty());
  if (readerShown) {
    add_css_class("quill-reader-on");
    set_label("");
    // Setting the icon replaces the label, so the text of an earlier problem does not stay.
    set_icon_name("x-office-document-symbolic");
    setTooltip(*this, _("Back to the page (Esc or Ctrl+Alt+R)"));
  } else if (!problem.empty()) {
    remove_css_class("quill-reader-on");
    // The label takes the icon's place on the button.
    set_label(problem);
    setTooltip(*this, _("Try the reader view again (Ctrl+Alt+R)"));
  }
}

}  // namespace quill
