/*
 * Checks, before curses starts, that TERM names a type terminfo knows with a cursor-addressing
 * capability; otherwise it returns why not.
 */
#include "downloader/console/terminal_type.h"

#define NCURSES_WIDECHAR 1
#include <ncurses.h>
#include <term.h>

#include <cstdlib>

namespace pat {

std::string terminal_type_refusal(int fd) {
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') return "no terminal type (TERM is not set)";
  const std::string named = std::string("the terminal type '") + type + "'";
  int status = 0;
  if (setupterm(type, fd, &status) != OK) {
    // 1: a hard-copy terminal, which has no cursor to place.
    return named + (status == 1 ? " cannot place the cursor" : " is unknown");
  }
  const char* cup = tigetstr("cup");
  // tigetstr gives null when cup is absent and (char*)-1 when cup is not a string capability.
  const bool places = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
  // Frees the description setupterm loaded, since only the answer is kept.
  del_curterm(cur_term);
  return places ? "" : named + " cannot place the cursor";
}

}  // namespace pat
