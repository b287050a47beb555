#pragma once

#include <glib/gi18n.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/bookmarks/bookmark_collection.h"

namespace quill {

// The star in a tile's bar: filled when the page is a bookmark of the tile's profile. A click
// (or Ctrl+D) keeps the page and opens the editor: title, tags, folder, Remove. What is typed is
// kept when the editor closes, by Done, Enter or Escape alike.
class BookmarkStarButton : public Gtk::Button {
 public:
  struct Actions {
    // Keeps the page as a bookmark; nothing when it cannot be kept.
    std::function<std::optional<Bookmark>()> bookmarkPage;
    std::function<void(std::string title, std::vector<std::string> tags,
                       std::vector<std::string> folder)>
        edit;
    std::function<void()> remove;
  };

  explicit BookmarkStarButton(Actions actions);
  ~BookmarkStarButton() override;

  // Whether the page can be kept at all, and its bookmark.
  void show(bool canBookmark, const std::optional<Bookmark>& bookmark);
  // Keeps the page when it is not yet kept, and opens the editor on its bookmark.
  void openEditor();

  bool filled() const { return bookmarked_; }
  Gtk::Popover& editor() { return popover_; }
  Gtk::Entry& titleEntry() { return title_; }
  Gtk::Entry& tagsEntry() { return tags_; }
  Gtk::Entry& folderEntry() { return folder_; }
  Gtk::Button& removeButton() { return remove_; }
  Gtk::Button& doneButton() { return done_; }

 protected:
  void size_allocate_vfunc(int width, int height, int baseline) override;

 private:
  void buildEditor();
  void editorClosed();

  Actions actions_;
  bool bookmarked_ = false;
  bool removing_ = false;
  bool editing_ = false;
  Gtk::Label star_;
  Gtk::Popover popover_;
  Gtk::Box content_{Gtk::Orientation::VERTICAL, 6};
  Gtk::Label heading_{_("Bookmark")};
  Gtk::Entry title_;
  Gtk::Entry tags_;
  Gtk::Entry folder_;
  Gtk::Box buttons_{Gtk::Orientation::HORIZONTAL, 6};
  Gtk::Button remove_{_("Remove")};
  Gtk::Button done_{_("Done")};
};

}  // namespace quill
