#pragma once

#include <termios.h>

#include <stdexcept>

// The terminal the backend runs in: the controlling terminal (/dev/tty),
// whatever standard input and output were made; without one (started by
// `setsid`, or by `su -c`, which gives the command a session of its own),
// the terminal that standard input, or else standard output, is.

namespace pat {

// Neither a controlling terminal nor standard input or output on one; says
// what was tried.
struct NoTerminal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct TerminalDevice {
  int screen = -1;  // curses' output and the terminal's mode
  int keys = -1;    // the key thread's: a read never waits for a byte
  // The terminal is ours to control: Ctrl+C comes as SIGINT and its
  // closing as SIGHUP. On another session's terminal neither comes to us.
  bool controlling = false;
  // `keys` shares its open file description with a descriptor of the
  // program that started us, so it cannot be made non-blocking on its own:
  // the terminal's mode keeps its reads from waiting instead.
  bool keys_shared = false;
};

// Throws NoTerminal, or std::runtime_error when the terminal found cannot
// be opened.
TerminalDevice open_terminal_device();
void close_terminal_device(TerminalDevice& device);

// The terminal's mode for the run, from the one curses set: Ctrl+S, Ctrl+Q,
// Ctrl+Z and Ctrl+\ are keys; on a terminal that is not ours Ctrl+C is a
// key too (byte 3, the end request), since the signal would go to the
// process group that owns the terminal, not to us; and reads of a shared
// key descriptor return at once.
termios running_mode(const TerminalDevice& device, termios mode);

}  // namespace pat
