// The question bar of a tile laid out at the widths tiles have: wide ones keep the answers
// beside the text, narrow ones put them under it, and the text never shrinks to a column.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>
#include <vector>

#include "main_loop_wait.h"
#include "ui/tiles/tile_prompt_bar.h"
#include "virtual_event_loop.h"

namespace quill {
namespace {

using testing::iterateUntil;

struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// Where `widget` lies in `bar`'s coordinates.
Box boxIn(Gtk::Widget& widget, Gtk::Widget& bar) {
  Box box;
  EXPECT_TRUE(widget.translate_coordinates(bar, 0, 0, box.left, box.top));
  box.right = box.left + widget.get_width();
  box.bottom = box.top + widget.get_height();
  return box;
}

struct WidthCase {
  int width;
  bool answersUnderText;
};

class TilePromptBarLayoutTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(TilePromptBarLayoutTest, KeepsTheTextReadableAndEveryAnswerInside) {
  const WidthCase& widthCase = GetParam();
  Gtk::Window window;
  window.set_decorated(false);
  window.set_default_size(widthCase.width, 300);
  testing::VirtualEventLoop loop;
  TilePromptBar bar(loop);
  bar.set_valign(Gtk::Align::START);
  const std::string message = "http://127.0.0.1:8765 wants to show notifications";
  bar.ask(
      message, "In profile Personal",
      {{"Deny", [] {}}, {"Only this time", [] {}}, {"Allow", [] {}, true}}, [] {},
      "Deny this time");
  window.set_child(bar);
  window.present();
  ASSERT_TRUE(iterateUntil([&] {
    return bar.get_mapped() && bar.actionButton("Allow")->get_mapped() &&
           bar.message().get_width() > 0;
  }));

  // The bar asks for no more than the tile gives it.
  EXPECT_LE(bar.get_width(), widthCase.width);
  const Box text = boxIn(bar.message(), bar);
  // Before, a narrow tile gave the text one character a line.
  EXPECT_GE(text.right - text.left, std::min(200, widthCase.width - 80));
  for (const char* label : {"Deny", "Only this time", "Allow"}) {
    SCOPED_TRACE(label);
    Gtk::Button* button = bar.actionButton(label);
    ASSERT_NE(button, nullptr);
    const Box box = boxIn(*button, bar);
    EXPECT_GE(box.left, 0);
    EXPECT_LE(box.right, bar.get_width());
    EXPECT_GE(box.right - box.left, 1);
    if (widthCase.answersUnderText) {
      EXPECT_GE(box.top, text.bottom);
    } else {
      EXPECT_GE(box.left, text.right);
      EXPECT_LT(box.top, text.bottom);
    }
  }
  const Box close = boxIn(bar.closeButton(), bar);
  EXPECT_LE(close.right, bar.get_width());
  window.unset_child();
  window.destroy();
}

INSTANTIATE_TEST_SUITE_P(TileWidths, TilePromptBarLayoutTest,
                         ::testing::Values(WidthCase{260, true}, WidthCase{340, true},
                                           WidthCase{1000, false}),
                         [](const ::testing::TestParamInfo<WidthCase>& info) {
                           return "Width" + std::to_string(info.param.width);
                         });

}  // namespace
}  // namespace quill
