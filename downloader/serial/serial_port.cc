#include "downloader/serial/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "downloader/files/drain.h"
#include "downloader/files/own_file.h"
#include "downloader/run_error.h"
#include "downloader/serial/device_table.h"
#include "downloader/serial/line_settings.h"
#include "downloader/serial/port_diagnosis.h"
#include "downloader/serial/port_survey.h"

namespace pat {
namespace {

// Closes what was opened, `made_exclusive` undoing our TIOCEXCL, which
// would otherwise outlive the close on a line that stays open elsewhere;
// then raises 68 with what the system shows of the failure.
[[noreturn]] void refuse(int fd, bool made_exclusive, PortFailure failure, int error) {
  if (made_exclusive) ::ioctl(fd, TIOCNXCL);
  if (fd >= 0) ::close(fd);
  failure.error = error;
  raise_error(err::device_unavailable, port_cause(failure, survey_port(failure, SystemRoots{})));
}

}  // namespace

bool device_open_elsewhere(dev_t device) {
  struct stat node {};
  node.st_mode = S_IFCHR;
  node.st_rdev = device;
  return !processes_holding(node, "/proc", 1).empty();
}

std::string port_device_path(int port) {
  // An ASCII name, the same in the program's text and on disk.
  const Text local = own_file_name("com" + std::to_string(port));
  if (!local.empty()) return local;
  return default_device(port);
}

std::string port_label(int port) {
  const std::string path = port_device_path(port);
  return port_label(port, path, link_target(path));
}

int open_serial_port(const SerialSettings& settings) {
  const std::string path = port_device_path(settings.port);
  const PortFailure failure{
      .port = settings.port, .device = path, .link_target = link_target(path)};
  if (path.empty()) refuse(-1, false, failure, ENOENT);
  // Non-blocking, so that the open does not wait for a carrier.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) refuse(-1, false, failure, errno);
  // The lock refuses a port that another program holds; only then is the
  // line made exclusive (root is exempt), so a refused open leaves the
  // holder's line as it was.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    refuse(fd, false, failure, errno == EWOULDBLOCK ? EBUSY : errno);
  if (::ioctl(fd, TIOCEXCL) != 0) refuse(fd, true, failure, errno);
  // A program that opened the line without a lock (a terminal, a plain
  // reader) would take bytes from under us. Checked before the line is
  // changed, so a refused open leaves the holder's settings alone.
  struct stat st;
  if (::fstat(fd, &st) != 0) refuse(fd, true, failure, errno);
  if (!S_ISCHR(st.st_mode)) refuse(fd, true, failure, ENOTTY);
  if (device_open_elsewhere(st.st_rdev)) refuse(fd, true, failure, EBUSY);

  termios2 t{};
  if (::ioctl(fd, TCGETS2, &t) != 0) refuse(fd, true, failure, errno);
  make_raw_line(t, settings);
  if (::ioctl(fd, TCSETS2, &t) != 0) refuse(fd, true, failure, errno);

  if (settings.rts_off) {
    int rts = TIOCM_RTS;
    if (::ioctl(fd, TIOCMBIC, &rts) != 0) refuse(fd, true, failure, errno);
  }

  // Blocking again for reads: with VMIN and VTIME 0 a read still returns at
  // once, with 0 (no byte, not a failure) when nothing waits.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    refuse(fd, true, failure, errno);
  return fd;
}

std::uint64_t serial_bytes_waiting(int fd, int* error) {
  int count = 0;
  if (::ioctl(fd, FIONREAD, &count) != 0) {
    if (error != nullptr) *error = errno;
    return 0;
  }
  return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

namespace {

constexpr short hang_up_events = POLLHUP | POLLERR | POLLNVAL;

// Whether the wake descriptor reported; if so it is read empty.
bool woken(const pollfd& wake) {
  if (wake.fd < 0 || (wake.revents & POLLIN) == 0) return false;
  drain_descriptor(wake.fd);
  return true;
}

}  // namespace

short serial_wait_readable(int fd, int timeout_ms, int wake_fd) {
  if (timeout_ms <= 0) return 0;
  pollfd p[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  // An interrupted wait simply ends early; the caller polls again.
  if (::poll(p, 2, timeout_ms) <= 0 || woken(p[1])) return 0;
  if (serial_bytes_waiting(fd) == 0) {
    // A hung-up line reports at once, every time, with nothing to read: the
    // caller learns it is gone. Anything else that reports so is waited out,
    // so that the caller does not spin.
    const auto hang_up = static_cast<short>(p[0].revents & hang_up_events);
    if (hang_up != 0) return hang_up;
    p[1].revents = 0;
    if (::poll(&p[1], 1, timeout_ms) > 0) woken(p[1]);
  }
  return 0;
}

short serial_hang_up(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return 0;
  return static_cast<short>(p.revents & hang_up_events);
}

}  // namespace pat
