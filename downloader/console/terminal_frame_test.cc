/*
 * Checks `cells_to_draw` on a 100-column screen printed as the capture prints it: a moving record
 * count must touch only its changed cells, and each case where the terminal's cells no longer
 * match the last frame must redraw every cell.
 */
#include "downloader/console/terminal_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pat {
namespace {

// The capture's reading screen on the run's 100 x 25 screen, the count
// printed as the capture prints it.
TextScreen reading_screen(const std::string& count) {
  TextScreen screen;
  screen.width_statement(100);
  screen.colour_statement(0, 7);
  screen.clear_screen();
  screen.print_to_screen(" Reading data from Supernova on COM port #3", true);
  screen.print_to_screen(" Writing data to 'pats.txt'", true);
  screen.print_to_screen(" Writing record #", true);
  screen.locate_cursor(3, 18);
  screen.print_to_screen(count, true);
  return screen;
}

TerminalView view_in(const TextScreen& screen, int terminal_columns, int terminal_rows) {
  return terminal_view(screen.rows, screen.columns, terminal_rows, terminal_columns, screen.cursor_row);
}

// Every cell of the frame, row after row.
std::vector<FrameCell> every_cell(const TerminalFrame& frame) {
  std::vector<FrameCell> cells;
  for (int row = 0; row < frame.view.rows; ++row) {
    for (int column = 0; column < frame.view.columns; ++column) {
      const auto at = static_cast<std::size_t>(row * frame.view.columns + column);
      cells.push_back({row, column, frame.characters[at]});
    }
  }
  return cells;
}

TEST(TerminalFrame, AMovingCountDrawsOnlyItsCells) {
  for (const auto& [columns, rows] : {std::pair{100, 25}, std::pair{80, 24}}) {
    SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
    const TextScreen nine = reading_screen(" 9 ");
    const TextScreen ten = reading_screen(" 10 ");
    const TerminalFrame last = terminal_frame(nine, view_in(nine, columns, rows));
    const TerminalFrame next = terminal_frame(ten, view_in(ten, columns, rows));
    // " 9 " at row 3, column 18 fills columns 18 to 20 as space, 9, space; " 10 " gives space, 1,
    // 0, space. Only columns 19 and 20 change, which are 18 and 19 counted from 0.
    EXPECT_EQ(cells_to_draw(last, next, false), (std::vector<FrameCell>{{2, 18, '1'}, {2, 19, '0'}}));
    // An unchanged frame yields no cells.
    EXPECT_EQ(cells_to_draw(next, next, false), std::vector<FrameCell>{});
  }
}

TEST(TerminalFrame, EveryCellWhenTheTerminalsCellsAreNotTheLastFrames) {
  struct Case {
    const char* name;
    TextScreen before;
    TextScreen after;
    int columns_before, rows_before;
    int columns_after, rows_after;
    bool whole;
  };
  TextScreen eighty;  // the screen before the run sets it up
  TextScreen on_row_23 = reading_screen(" 9 ");
  on_row_23.locate_cursor(23, 1);
  TextScreen on_row_24 = on_row_23;
  on_row_24.locate_cursor(24, 1);
  const TextScreen nine = reading_screen(" 9 ");
  // Each case reaches a whole redraw by another path: the `whole` flag, a new terminal size, a
  // view that moves when the cursor moves from row 23 to 24 on 24 rows, and a screen whose width
  // changes under the same terminal.
  const std::vector<Case> cases = {
      {"a full repaint of the same screen", nine, nine, 100, 25, 100, 25, true},
      {"the terminal resized", nine, nine, 100, 25, 80, 24, false},
      {"the small terminal's view moving with the cursor", on_row_23, on_row_24, 80, 24, 80, 24, false},
      {"the screen widened to 100 columns", eighty, nine, 100, 25, 100, 25, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalFrame last = terminal_frame(c.before, view_in(c.before, c.columns_before, c.rows_before));
    const TerminalFrame next = terminal_frame(c.after, view_in(c.after, c.columns_after, c.rows_after));
    const std::vector<FrameCell> cells = cells_to_draw(last, next, c.whole);
    // The count of cells is checked as well as the cells themselves, so a repeated or missing cell
    // fails even if the rest match.
    EXPECT_EQ(cells.size(), static_cast<std::size_t>(next.view.rows * next.view.columns));
    EXPECT_EQ(cells, every_cell(next));
  }
}

}  // namespace
}  // namespace pat
