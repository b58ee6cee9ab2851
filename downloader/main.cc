// The platform's start of the program: the working directory, the command
// line, the console and the file table that knows serial port names, then
// the main routine; after it, with the terminal given back, the line that
// says why a run ended on an error or the no-data screen.

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "downloader/cause_line.h"
#include "downloader/command_line.h"
#include "downloader/console/console.h"
#include "downloader/console/terminal_backend.h"
#ifdef PAT_HAVE_WINDOW
#include "downloader/console/window_backend.h"
#endif
#include "downloader/files/file_table.h"
#include "downloader/program.h"
#include "downloader/run_frame.h"
#include "downloader/serial/port_device.h"

namespace {

// Relative names resolve in the program's own folder; when that cannot be
// had the program goes on where it was started, without a message.
void enter_program_folder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return;
  std::string exe(path, static_cast<std::size_t>(n));
  const std::size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return;
  const std::string folder = slash == 0 ? "/" : exe.substr(0, slash);
  if (chdir(folder.c_str()) != 0) return;
}

// How a run ended: its exit status, and the line for standard error.
struct RunEnd {
  int status = 0;
  std::string cause_line;
};

RunEnd run_in(pat::ConsoleBackend& backend, const pat::Text& command) {
  pat::Console console(backend);
  pat::FileTable files(pat::open_port_device);
  pat::Program program{console, files};
  program.command_line = command;
  RunEnd end{pat::run_program(program)};
  if (program.cause) end.cause_line = pat::cause_line(*program.cause);
  return end;
}

// Each backend lives only as long as its run, so that the terminal is
// given back, or the window closed, when these return.
RunEnd run_in_terminal(const pat::Text& command) {
  pat::TerminalBackend backend;
  return run_in(backend, command);
}

#ifdef PAT_HAVE_WINDOW
// A program started from a terminal stays in it; one started otherwise
// gets a window when there is a display to show it on.
bool window_wanted() {
  if (isatty(STDIN_FILENO)) return false;
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

// None when the display cannot show the window; window_tried then says why.
std::optional<RunEnd> run_in_window(const pat::Text& command, std::string& window_tried) {
  pat::WindowBackend window;
  try {
    return run_in(window, command);
  } catch (const pat::WindowUnavailable& e) {
    window_tried = std::string("no window on display ") + std::getenv("DISPLAY") + " (" +
                   e.what() + ")";
    return std::nullopt;
  }
}
#endif

// window_tried: what became of the window, for the line that finds no
// terminal either.
RunEnd run(const pat::Text& command, std::string& window_tried) {
#ifdef PAT_HAVE_WINDOW
  window_tried = "no display";
  if (window_wanted()) {
    if (std::optional<RunEnd> end = run_in_window(command, window_tried)) return *end;
    // The display cannot show the window: the terminal, as without one.
  }
#else
  window_tried = "this build opens no window";
#endif
  return run_in_terminal(command);
}

}  // namespace

int main(int argc, char** argv) {
  pat::timer_seconds();  // the clock counts from the start
  enter_program_folder();
  const pat::Text command = pat::command_line(argc, argv);
  RunEnd end;
  std::string window_tried;
  try {
    end = run(command, window_tried);
  } catch (const pat::NoTerminal& e) {
    std::fprintf(stderr, "pat-downloader: %s, and %s\n", e.what(), window_tried.c_str());
    return 1;
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "pat-downloader: %s\n", e.what());
    return 1;
  }
  if (!end.cause_line.empty()) std::fprintf(stderr, "%s\n", end.cause_line.c_str());
  return end.status;
}
