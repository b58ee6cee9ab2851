/*
 * Wraps a serial-port descriptor as a Device. Reads and writes go straight to the descriptor.
 * Waits and byte-count queries only record a hang-up flag or an errno, and loss() checks that
 * record against the line's present state. open_port_device parses the name into settings, opens
 * the port and builds the label.
 */
#include "downloader/serial/port_device.h"

#include <unistd.h>

#include <cerrno>

#include "downloader/serial/serial_port.h"

namespace pat {

PortDevice::~PortDevice() {
  if (fd_ >= 0) ::close(fd_);
}

ssize_t PortDevice::read(char* into, std::size_t n) { return ::read(fd_, into, n); }

ssize_t PortDevice::write(const char* from, std::size_t n) { return ::write(fd_, from, n); }

std::uint64_t PortDevice::bytes_waiting() { return serial_bytes_waiting(fd_, &query_error_); }

void PortDevice::wait_readable(int timeout_ms, int wake_fd) {
  hang_up_seen_ = serial_wait_readable(fd_, timeout_ms, wake_fd);
}

std::optional<DeviceLoss> PortDevice::loss() {
  // The line is asked again only when a wait or query flagged trouble. Both flags are then
  // cleared, so a stale report is not repeated.
  if (hang_up_seen_ == 0 && query_error_ == 0) return std::nullopt;
  const DeviceLoss lost{.poll_events = serial_hang_up(fd_), .error = query_error_};
  hang_up_seen_ = 0;
  query_error_ = 0;
  // A line that was flagged but no longer reports a hang-up counts as no loss.
  if (lost.poll_events == 0) return std::nullopt;
  return lost;
}

int PortDevice::close() {
  // errno is taken before fd_ is reset. The -1 keeps the destructor from closing the descriptor a
  // second time.
  const int result = ::close(fd_) == 0 ? 0 : errno;
  fd_ = -1;
  return result;
}

// A stream cannot move, and keeps nothing: the system reports a size of 0
// for a terminal line.
bool PortDevice::seek(std::uint64_t) { return false; }

std::optional<std::uint64_t> PortDevice::size() const { return 0; }

std::unique_ptr<Device> open_port_device(std::string_view name) {
  SerialSettings settings;
  if (!com_option_parse(name, settings)) return nullptr;
  std::string label = port_label(settings.port);
  return std::make_unique<PortDevice>(open_serial_port(settings), settings, std::move(label));
}

}  // namespace pat
