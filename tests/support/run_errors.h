#pragma once

#include <functional>
#include <optional>

#include "downloader/run_error.h"

namespace pat::test {

// The run-time error an action raises, none when it raises none.
inline std::optional<RunError> run_error_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunError& e) {
    return e;
  }
  return std::nullopt;
}

// Its number, 0 when it raises none.
inline int error_of(const std::function<void()>& action) {
  const std::optional<RunError> e = run_error_of(action);
  return e ? e->number : 0;
}

}  // namespace pat::test
