/*
 * Shows whether the page is bookmarked and edits that bookmark in a popover parented to the
 * button. A click goes to openEditor, which gets the bookmark from actions_, fills the entries and
 * pops up the editor. Done, Enter and Remove just close the popover; its closed signal leads to
 * editorClosed, the one place that calls edit or remove. The flags editing_ and removing_ carry
 * the state between these two ends, while show() only updates the star's own look.
 */
#include "ui/tiles/bookmark_star_button.h"

#include <glib/gi18n.h>

#include "core/app/tile_bookmarks.h"
#include "ui/controls/tooltip.h"

namespace quill {
namespace {

constexpr const char* kEmptyStar = "\u2606";
constexpr const char* kFilledStar = "\u2605";

}  // namespace

BookmarkStarButton::BookmarkStarButton(Actions actions) : actions_(std::move(actions)) {
  add_css_class("quill-bookmark-star");
  set_has_frame(false);
  set_focus_on_click(false);
  set_valign(Gtk::Align::CENTER);
  star_.set_text(kEmptyStar);
  set_child(star_);
  setTooltip(*this, _("Bookmark this page (Ctrl+D)"));
  signal_clicked().connect([this] { openEditor(); });
  buildEditor();
  set_visible(false);
}

BookmarkStarButton::~BookmarkStarButton() {
  // The popover was attached with set_parent, not as the button's child, so it must be detached by
  // hand before the button goes.
  popover_.unparent();
}

void BookmarkStarButton::buildEditor() {
  heading_.add_css_class("heading");
  heading_.set_xalign(0);
  title_.set_placeholder_text(_("Title"));
  tags_.set_placeholder_text(_("Tags, separated by commas"));
  folder_.set_placeholder_text(_("Folder (Work / Reading)"));
  for (Gtk::Entry* entry : {&title_, &tags_, &folder_}) {
    entry->set_width_chars(28);
    entry->signal_activate().connect([this] { popover_.popdown(); });
  }
  remove_.add_css_class("destructive-action");
  remove_.signal_clicked().connect([this] {
    // Set before popdown, because editorClosed reads the flag to choose between removing and
    // saving.
    removing_ = true;
    popover_.popdown();
  });
  done_.add_css_class("suggested-action");
  done_.set_hexpand(true);
  done_.set_halign(Gtk::Align::END);
  done_.signal_clicked().connect([this] { popover_.popdown(); });
  buttons_.append(remove_);
  buttons_.append(done_);
  content_.set_margin(8);
  for (Gtk::Widget* widget :
       std::initializer_list<Gtk::Widget*>{&heading_, &title_, &tags_, &folder_, &buttons_})
    content_.append(*widget);
  popover_.set_child(content_);
  popover_.set_parent(*this);
  popover_.signal_closed().connect([this] { editorClosed(); });
  // Only a shown popover can take the focus.
  popover_.signal_map().connect([this] {
    title_.grab_focus();
    // The whole title is selected, so typing replaces it at once.
    title_.select_region(0, -1);
  });
}

void BookmarkStarButton::size_allocate_vfunc(int width, int height, int baseline) {
  Gtk::Button::size_allocate_vfunc(width, height, baseline);
  // A popover stays where it was put until its parent places it again.
  if (popover_.get_visible()) popover_.present();
}

void BookmarkStarButton::show(bool canBookmark, const std::optional<Bookmark>& bookmark) {
  set_visible(canBookmark);
  // Compared before bookmarked_ is overwritten. The constructor has already set the tooltip for a
  // page without a bookmark, so a first call with none sets nothing.
  const bool changed = bookmarked_ != bookmark.has_value();
  bookmarked_ = bookmark.has_value();
  star_.set_text(bookmarked_ ? kFilledStar : kEmptyStar);
  // Every tile's bar shows its star anew at each refresh, and setting a tooltip asks the X
  // server where the pointer is: only a change is set.
  if (changed)
    setTooltip(*this,
               bookmarked_ ? _("Edit this bookmark (Ctrl+D)") : _("Bookmark this page (Ctrl+D)"));
  if (bookmarked_) {
    add_css_class("quill-bookmarked");
  } else {
    remove_css_class("quill-bookmarked");
  }
}

void BookmarkStarButton::openEditor() {
  // Asked again while open, the editor stays as it is; filling the entries anew would lose what
  // was typed.
  if (editing_) return;
  const std::optional<Bookmark> bookmark = actions_.bookmarkPage();
  if (!bookmark) return;
  title_.set_text(bookmark->title);
  tags_.set_text(TileBookmarks::textOfTags(bookmark->tags));
  folder_.set_text(TileBookmarks::textOfFolder(bookmark->folder));
  // A removal leaves this flag set, so without the reset the next plain close would remove the
  // bookmark too.
  removing_ = false;
  editing_ = true;
  popover_.popup();
}

void BookmarkStarButton::editorClosed() {
  // Only a close that follows openEditor counts, and it counts once.
  if (!editing_) return;
  editing_ = false;
  if (removing_) {
    actions_.remove();
    return;
  }
  actions_.edit(title_.get_text(), TileBookmarks::tagsFromText(std::string(tags_.get_text())),
                TileBookmarks::folderFromText(std::string(folder_.get_text())));
}

}  // namespace quill
