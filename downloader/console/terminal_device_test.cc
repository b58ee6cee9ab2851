/*
 * Tests the search for a terminal and the mode set for the run. `found_in_child` forks a child
 * that calls `setsid`, points standard input and output at a pseudo-terminal or /dev/null, may
 * switch to another user, calls `open_terminal_device`, and sends back one line naming what it
 * found. The parent reads that line until end of file and reaps the child. The first test compares
 * that line with each case's expected text, all cases sharing one `Pty`. The second test passes a
 * fixed termios to `running_mode` and checks each field it should change or keep.
 */
#include "downloader/console/terminal_device.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace pat {
namespace {

// A pseudo-terminal of the test's own, owned by the test's user.
struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // `grantpt` and `unlockpt` must succeed before the slave side can be opened; on any failure
    // `name` stays empty, which the test asserts against before running any case.
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) name = ptsname(master);
  }
  ~Pty() {
    if (master >= 0) close(master);
  }
  int master = -1;
  std::string name;
};

enum class Standard { terminal, nothing };

struct Start {
  const char* name;
  bool controlling;        // the terminal made the session's own
  Standard input, output;  // what standard input and output are
  bool another_user;       // one that may not open the terminal by its name
  std::string found;
};

// What open_terminal_device finds in a child started as the case says, in a
// session of its own; whether each descriptor is non-blocking, standard
// input's after the call.
std::string found_in_child(const Start& c, const std::string& terminal) {
  int result[2];
  if (pipe(result) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(result[0]);
    // After `setsid` the child has no controlling terminal, so opening /dev/tty fails unless the
    // open below makes the pty its controlling terminal.
    setsid();
    const int null = open("/dev/null", O_RDWR);
    // Without O_NOCTTY, a session leader with no controlling terminal takes the terminal it opens
    // as its own on Linux; this is how the "controlling" case is made.
    const int tty = open(terminal.c_str(), O_RDWR | (c.controlling ? 0 : O_NOCTTY));
    dup2(c.input == Standard::terminal ? tty : null, STDIN_FILENO);
    dup2(c.output == Standard::terminal ? tty : null, STDOUT_FILENO);
    // The descriptors opened above stay usable after the switch, but reopening the pty by its name
    // may be refused, which drives `open_terminal_device` to duplicate the standard descriptors.
    // If the switch fails the child exits without writing, and the case's comparison fails on an
    // empty result.
    if (c.another_user && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(1);
    std::string found;
    auto nonblocking = [](int fd) {
      // Reads the file status flags, which a duplicated descriptor shares with its original; this
      // is how the shared case can show that standard input was left blocking.
      return (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0 ? "non-blocking" : "blocking";
    };
    try {
      TerminalDevice device = open_terminal_device();
      found = std::string(device.controlling ? "controlling" : "not controlling") + ", keys " +
              nonblocking(device.keys) + (device.keys_shared ? " and shared" : "") + ", standard input " +
              nonblocking(STDIN_FILENO);
      close_terminal_device(device);
    } catch (const NoTerminal& e) {
      found = e.what();
    } catch (const std::exception& e) {
      found = std::string("failed: ") + e.what();
    }
    // `_exit` leaves the forked copy without running the test process's exit handlers and
    // destructors.
    ssize_t written = write(result[1], found.data(), found.size());
    _exit(written == static_cast<ssize_t>(found.size()) ? 0 : 1);
  }
  close(result[1]);
  std::string found;
  char buffer[512];
  ssize_t n;
  while ((n = read(result[0], buffer, sizeof buffer)) > 0) found.append(buffer, static_cast<std::size_t>(n));
  close(result[0]);
  waitpid(pid, nullptr, 0);
  return found;
}

// Keys are read without waiting, and never by making the descriptor that
// standard input shares with the shell non-blocking.
TEST(TerminalDevice, TheTerminalFoundAndHowItsKeysAreRead) {
  // Standard input is expected to stay blocking in every case; only the shared case expects
  // blocking keys, since its key descriptor is a duplicate.
  const std::vector<Start> cases = {
      {"a controlling terminal", true, Standard::nothing, Standard::nothing, false,
       "controlling, keys non-blocking, standard input blocking"},
      {"standard input a terminal", false, Standard::terminal, Standard::nothing, false,
       "not controlling, keys non-blocking, standard input blocking"},
      {"standard output a terminal", false, Standard::nothing, Standard::terminal, false,
       "not controlling, keys non-blocking, standard input blocking"},
      {"a terminal whose name another user may not open", false, Standard::terminal, Standard::terminal, true,
       "not controlling, keys blocking and shared, standard input blocking"},
      {"no terminal", false, Standard::nothing, Standard::nothing, false,
       "no terminal to run in: no controlling terminal, standard input and output are not terminals"},
  };
  const Pty pty;
  ASSERT_FALSE(pty.name.empty());
  for (const Start& c : cases) {
    SCOPED_TRACE(c.name);
    // Switching user needs root, so that case is skipped under any other user.
    if (c.another_user && geteuid() != 0) {
      std::printf("skipped (needs root): %s\n", c.name);
      continue;
    }
    EXPECT_EQ(found_in_child(c, pty.name), c.found);
  }
}

TEST(TerminalDevice, RunningModeLeavesCtrlCAKeyOnlyOnAnotherSessionsTerminal) {
  // Every field `running_mode` may touch is set here to a value it would change, so each change
  // shows in the checks below.
  termios curses{};
  curses.c_iflag = IXON | ICRNL;
  curses.c_lflag = ISIG;
  curses.c_cc[VMIN] = 1;
  curses.c_cc[VTIME] = 0;
  curses.c_cc[VSUSP] = 26;
  curses.c_cc[VQUIT] = 28;
  struct Case {
    const char* name;
    TerminalDevice device;
    bool signals;
    int vmin;
  };
  // ISIG is expected to survive only on a controlling terminal, and VMIN drops from 1 to 0 only
  // when the key descriptor is shared.
  const std::vector<Case> cases = {
      {"controlling", {.controlling = true}, true, 1},
      {"another session's, opened anew", {.controlling = false}, false, 1},
      {"another session's, shared", {.controlling = false, .keys_shared = true}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const termios mode = running_mode(c.device, curses);
    EXPECT_EQ((mode.c_lflag & ISIG) != 0, c.signals);
    EXPECT_EQ(mode.c_cc[VMIN], c.vmin);
    EXPECT_EQ(mode.c_cc[VTIME], 0);
    // ICRNL is expected to remain, since `running_mode` clears only IXON from the input flags.
    EXPECT_EQ(mode.c_iflag, static_cast<tcflag_t>(ICRNL));  // Ctrl+S and Ctrl+Q are keys
    EXPECT_EQ(mode.c_cc[VSUSP], _POSIX_VDISABLE);
    EXPECT_EQ(mode.c_cc[VQUIT], _POSIX_VDISABLE);
  }
}

}  // namespace
}  // namespace pat
