/*
 * Builds the error causes for failed files and devices, and decides which system errors mean a
 * device has gone away.
 */
#include "downloader/files/failure_cause.h"

#include <cerrno>
#include <string>

namespace pat {

ErrorCause file_cause(std::string_view path, int error, std::string_view detail) {
  return {.what = std::string(path), .system_error = error, .detail = std::string(detail)};
}

bool device_went_away(int error) {
  return error == 0 || error == EIO || error == ENODEV || error == ENXIO;
}

ErrorCause gone_cause(std::string_view device, int error) {
  return {.what = std::string(device), .system_error = error, .detail = "the device went away"};
}

}  // namespace pat
