#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "downloader/serial/port_diagnosis.h"

// Reads from the system what port_cause needs: the node's owner and group,
// the serial devices there are, the processes that hold the port.

namespace pat {

// Where the survey looks; tests hand it a tree of their own.
struct SystemRoots {
  std::string dev = "/dev";
  std::string proc = "/proc";
  std::string tty_class = "/sys/class/tty";  // a UART's "type" 0: no hardware behind the node
  std::string program_folder = ".";          // where com<N> links stand
};

// Where a link leads; empty for a name that is no link.
std::string link_target(const std::string& path);

// Processes other than this one that have `node` open: a character device
// matched by its device number (whichever node opened it), anything else by
// its inode. At most `most` of them. Processes whose descriptors this user
// may not read are not seen.
std::vector<PortHolder> processes_holding(
    const struct stat& node, const std::string& proc,
    std::size_t most = std::numeric_limits<std::size_t>::max());

// What the trouble of the failure needs to be told.
PortFacts survey_port(const PortFailure& failure, const SystemRoots& roots);

}  // namespace pat
