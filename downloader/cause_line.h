#pragma once

#include <string>

#include "downloader/run_error.h"

namespace pat {

// The line written on standard error once the terminal is given back, after
// a run that ended on an error screen or the no-data screen:
// "pat-downloader: " + what + ": " + the reason, and "; " + the advice.
std::string cause_line(const ErrorCause& cause);

}  // namespace pat
