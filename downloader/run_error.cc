/*
 * Both overloads throw a RunError carrying the number; only the second attaches a cause.
 */
#include "downloader/run_error.h"

#include <utility>

namespace pat {

void raise_error(int number) { throw RunError{number, std::nullopt}; }

void raise_error(int number, ErrorCause cause) { throw RunError{number, std::move(cause)}; }

}  // namespace pat
