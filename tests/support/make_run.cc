/*
 * Runs the project's make from a fresh session and returns its output and status. The make
 * variables an outer make would pass down come first in the list of environment changes, and the
 * caller's changes follow them.
 */
#include "tests/support/make_run.h"

#include "tests/support/changed_environment.h"

namespace pat::test {

DetachedRun run_make(const std::string& source_dir, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment_changes) {
  std::vector<std::string> changes = {"MAKEFLAGS", "MFLAGS", "MAKELEVEL", "MAKEOVERRIDES"};
  changes.insert(changes.end(), environment_changes.begin(), environment_changes.end());
  ChangedEnvironment environment(changes);
  std::vector<std::string> argv = {"make", "--no-print-directory", "-C", source_dir};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // run_detached forks, execs and reaps before it returns, so `environment` stays alive for as
  // long as the child needs it.
  return run_detached(argv, environment.get());
}

}  // namespace pat::test
