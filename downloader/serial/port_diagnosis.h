#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "downloader/run_error.h"

// Why a port could not be had, in the user's terms: the port and its device,
// the system's reason, and what to do for the common causes (a group to
// join, the devices there are, the program that holds the port). Pure: the
// facts come from survey_port.

namespace pat {

// What the program tried.
struct PortFailure {
  int port = 0;
  std::string device;       // the path tried ("com3", "/dev/ttyS2"); empty when none is named
  std::string link_target;  // where a com<N> link leads; empty for a device named directly
  int error = 0;            // errno of the refusal; EBUSY for a port another program holds
};

enum class PortTrouble {
  not_allowed,  // the user may not open the device
  no_device,    // nothing answers under that name
  held,         // another program has it
  other,
};
PortTrouble trouble_of(const PortFailure& failure);

struct PortHolder {
  long pid = 0;
  std::string name;
};

// A serial device that exists: a com<N> link (path "com5", with its
// target) or a node of /dev. Port 0: no number reaches it without a link.
struct SerialDevice {
  int port = 0;
  std::string path;
  std::string link_target;
};

// The node tried, as stat sees it.
struct DeviceNode {
  unsigned mode = 0;
  unsigned gid = 0;
  std::string owner;
  std::string group;
};

// What the system showed; each trouble needs only its own part.
struct PortFacts {
  std::optional<DeviceNode> node;     // not_allowed
  std::vector<SerialDevice> devices;  // no_device, by port
  bool ttys_unknown = false;          // no_device: /dev/ttyS* could not be told from empty nodes
  std::vector<PortHolder> holders;    // held
  std::string program_folder;         // where a com<N> link goes
};

// "port 3 (/dev/ttyUSB0)", "port 3 (com3 -> /dev/pts/4)", or "port 200"
// for a port that names no device.
std::string port_label(int port, std::string_view device, std::string_view link_target);

ErrorCause port_cause(const PortFailure& failure, const PortFacts& facts);

}  // namespace pat
