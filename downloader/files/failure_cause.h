#pragma once

#include <string_view>

#include "downloader/run_error.h"

// The cause that a failed call on a file or a device carries with its error
// number: the name the system was given and errno. The line that tells the
// user is written by the run frame, never here.

namespace pat {

// A file that another open file holds a flock lock on: another copy of the
// program, most likely.
inline constexpr std::string_view locked_elsewhere = "another program holds it locked";

// A file under a name the operator agreed to replace, but not the one asked
// about: another copy's download, left alone.
inline constexpr std::string_view not_the_file_agreed =
    "another file came under this name after the question about it";

// A file or folder, under the name the system holds it by.
ErrorCause file_cause(std::string_view path, int error, std::string_view detail = {});

// A stream device that failed with EIO, ENODEV or ENXIO, or hung up (error
// 0): it went away, a USB adapter pulled.
bool device_went_away(int error);
ErrorCause gone_cause(std::string_view device, int error);

}  // namespace pat
