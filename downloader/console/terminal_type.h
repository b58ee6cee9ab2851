#pragma once

#include <string>

// Whether curses can draw the screen on a terminal of the type TERM names:
// the type must be known and able to place the cursor. `dumb` (Emacs'
// shell, some editors' terminals) cannot: curses would draw nothing that
// shows, and the run would go on unseen.

namespace pat {

// Empty when the type will do; otherwise why not, naming the type. fd is
// the terminal, for its size.
std::string terminal_type_refusal(int fd);

}  // namespace pat
