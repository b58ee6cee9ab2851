#include "downloader/console/terminal_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace pat {

namespace {

bool same_terminal(int fd, int other) {
  struct stat a;
  struct stat b;
  return fstat(fd, &a) == 0 && fstat(other, &b) == 0 && S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) &&
         a.st_rdev == b.st_rdev;
}

// One of the standard descriptors on `terminal` that is open for writing
// (or for reading); -1 when none is.
int standard_descriptor(int terminal, bool writing) {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || !same_terminal(fd, terminal)) continue;
    const int access = flags & O_ACCMODE;
    if (access == O_RDWR || access == (writing ? O_WRONLY : O_RDONLY)) return fd;
  }
  return -1;
}

// The terminal opened anew by a name: open file descriptions of our own,
// so the key descriptor's O_NONBLOCK is its alone. False when either open
// fails.
bool open_by_name(const char* name, TerminalDevice& device) {
  device.screen = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  device.keys = open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (device.screen >= 0 && device.keys >= 0) return true;
  close_terminal_device(device);
  return false;
}

}  // namespace

TerminalDevice open_terminal_device() {
  TerminalDevice device;
  if (open_by_name("/dev/tty", device)) {
    device.controlling = true;
    return device;
  }
  const int standard = isatty(STDIN_FILENO) ? STDIN_FILENO : isatty(STDOUT_FILENO) ? STDOUT_FILENO : -1;
  if (standard < 0) {
    throw NoTerminal(
        "no terminal to run in: no controlling terminal, standard input and output are not terminals");
  }
  char name[PATH_MAX];
  if (ttyname_r(standard, name, sizeof name) == 0 && open_by_name(name, device)) {
    if (same_terminal(device.screen, standard)) return device;
    close_terminal_device(device);
  }
  // The name cannot be opened: after `su` the device belongs to the user
  // who logged in. Only the descriptors we were given lead to it, and a
  // duplicate shares its open file description, file status flags
  // included, with the original: O_NONBLOCK set on it would be set on the
  // shell's standard input too, and stay there should we be killed. So the
  // duplicates stay blocking, and the terminal's mode (VMIN 0, VTIME 0,
  // running_mode) keeps a read from waiting; the mode is given back at the
  // end with the rest of it.
  const int output = standard_descriptor(standard, true);
  const int input = standard_descriptor(standard, false);
  if (output >= 0 && input >= 0) {
    device.screen = fcntl(output, F_DUPFD_CLOEXEC, 0);
    device.keys = fcntl(input, F_DUPFD_CLOEXEC, 0);
    device.keys_shared = true;
    if (device.screen >= 0 && device.keys >= 0) return device;
    close_terminal_device(device);
  }
  throw std::runtime_error("the terminal of standard input and output cannot be used");
}

void close_terminal_device(TerminalDevice& device) {
  if (device.screen >= 0) close(device.screen);
  if (device.keys >= 0) close(device.keys);
  device = TerminalDevice{};
}

termios running_mode(const TerminalDevice& device, termios mode) {
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON);
  mode.c_cc[VSUSP] = _POSIX_VDISABLE;
  mode.c_cc[VQUIT] = _POSIX_VDISABLE;
  if (!device.controlling) mode.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  if (device.keys_shared) {
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
  }
  return mode;
}

}  // namespace pat
