#pragma once

#include <cstdint>
#include <vector>

#include "downloader/console/terminal_view.h"
#include "downloader/console/text_screen.h"

// What the terminal's cells show of the screen, kept from one frame to the
// next so that a frame touches only the cells that changed: handing every
// cell to curses on each frame was the terminal's main cost while a record
// count moves.

namespace pat {

struct TerminalFrame {
  TerminalView view;
  std::vector<std::uint8_t> characters;  // view.rows x view.columns, row after row
};

// The screen's characters as the view shows them.
TerminalFrame terminal_frame(const TextScreen& screen, const TerminalView& view);

// A cell to draw, on the terminal, counted from 0.
struct FrameCell {
  int row = 0;
  int column = 0;
  std::uint8_t character = 32;
  bool operator==(const FrameCell&) const = default;
};

// The cells that make the terminal show `next` where it showed `last`:
// those that differ, or every one when the views differ or when `whole`
// (the terminal's cells are not what `last` says: the first frame, a
// resize, a box taken away).
std::vector<FrameCell> cells_to_draw(const TerminalFrame& last, const TerminalFrame& next, bool whole);

}  // namespace pat
