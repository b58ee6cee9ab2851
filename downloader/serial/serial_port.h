#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "downloader/serial/serial_settings.h"

// The receiving side of one port on POSIX termios.

namespace pat {

// The device that port n names: an entry "com<n>" in the working directory,
// in any letter case (own_file_name), when there is one, else the default
// table; empty for no device.
std::string port_device_path(int port);

// How messages name port n: its number and the device it names now.
std::string port_label(int port);

// Opens and sets up the port; raises 68 on any failure (nothing left open),
// among them another process holding the device open, with the cause as the
// system shows it. Returns the descriptor.
int open_serial_port(const SerialSettings& settings);

// Whether a process other than this one has the character device `device`
// open. Processes whose descriptors we may not read are not seen.
bool device_open_elsewhere(dev_t device);

// Bytes received and not yet read; 0 when the query fails, with its errno
// in *error when one is given (a hung-up line fails it with EIO).
std::uint64_t serial_bytes_waiting(int fd, int* error = nullptr);

// Blocks until a byte is waiting, wake_fd (unless -1) is readable, or
// timeout_ms has passed. A readable wake_fd is read empty. A line that has
// hung up ends the wait at once: poll's report of it (POLLHUP, POLLERR,
// POLLNVAL) is returned, 0 otherwise.
short serial_wait_readable(int fd, int timeout_ms, int wake_fd = -1);

// poll's report of a hang-up of the line as it stands now; 0 for none.
short serial_hang_up(int fd);

}  // namespace pat
