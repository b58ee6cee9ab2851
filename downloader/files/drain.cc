#include "downloader/files/drain.h"

#include <unistd.h>

#include <cstddef>

namespace pat {

bool drain_descriptor(int fd) {
  if (fd < 0) return false;
  bool any = false;
  char bytes[256];
  ssize_t n;
  // A short read has taken all there was: no second read to learn it.
  while ((n = ::read(fd, bytes, sizeof bytes)) > 0) {
    any = true;
    if (static_cast<std::size_t>(n) < sizeof bytes) break;
  }
  return any;
}

}  // namespace pat
