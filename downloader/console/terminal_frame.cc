/*
 * Copies the screen's characters into a flat row-major array through the view's mapping from
 * terminal rows to screen rows, then compares two such arrays index by index to find the cells to
 * redraw.
 */
#include "downloader/console/terminal_frame.h"

namespace pat {

TerminalFrame terminal_frame(const TextScreen& screen, const TerminalView& view) {
  TerminalFrame frame{view, {}};
  frame.characters.reserve(static_cast<std::size_t>(view.rows) * static_cast<std::size_t>(view.columns));
  for (int row = 1; row <= view.rows; ++row) {
    const int shown = screen_row(view, row);
    for (int column = 1; column <= view.columns; ++column) {
      frame.characters.push_back(screen.cell(shown, column).character);
    }
  }
  return frame;
}

std::vector<FrameCell> cells_to_draw(const TerminalFrame& last, const TerminalFrame& next, bool whole) {
  // Matching sizes are required before `last` is indexed with `next`'s indices; a differing view
  // means one index may name another screen cell.
  whole = whole || last.view != next.view || last.characters.size() != next.characters.size();
  std::vector<FrameCell> cells;
  const std::size_t columns = static_cast<std::size_t>(next.view.columns);
  for (std::size_t i = 0; i < next.characters.size(); ++i) {
    if (!whole && last.characters[i] == next.characters[i]) continue;
    // Example: with 100 columns, index 218 is row 2, column 18.
    cells.push_back({static_cast<int>(i / columns), static_cast<int>(i % columns), next.characters[i]});
  }
  return cells;
}

}  // namespace pat
