#pragma once

#include <string>
#include <vector>

#include "tests/support/tmux_run.h"

namespace pat::test {

// The project's Makefile as a user starts it: make -C PAT's source folder
// with the arguments, without a controlling terminal, with stdin /dev/null
// and this process's environment with the changes given (as for
// ChangedEnvironment). The make that runs the tests hands its flags, jobs
// and variables down through the environment; none of them reach this one.
DetachedRun run_make(const std::string& source_dir, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment_changes = {});

}  // namespace pat::test
