/*
 * Turns a failed attempt to open a port into an ErrorCause for the user. trouble_of sorts the
 * errno into one of four troubles. port_cause labels the port and its device, then adds advice
 * built from the part of PortFacts that trouble needs: the node's owner and group, the serial
 * devices present, or the programs holding the port. No system calls are made here; all facts
 * arrive already gathered.
 */
#include "downloader/serial/port_diagnosis.h"

#include <cerrno>

namespace pat {
namespace {

// Shows a linked device as "com3 -> /dev/pts/4", and a device named directly as its path alone.
std::string device_label(std::string_view path, std::string_view link_target) {
  std::string label(path);
  if (!link_target.empty()) label += " -> " + std::string(link_target);
  return label;
}

std::string access_advice(const std::string& node_path, const std::optional<DeviceNode>& node) {
  // Without stat facts for the node there is no advice, only the system's reason.
  if (!node) return {};
  // 060 masks the group read and write bits; both must be set. Mode 0660 passes, 0600 does not. A
  // root group (gid 0) is never offered to join.
  const bool group_may = (node->mode & 060) == 060;
  if (group_may && node->gid != 0 && !node->group.empty()) {
    return node_path + " belongs to the group " + node->group +
           ": join it with sudo usermod -aG " + node->group + " $USER, then log in again";
  }
  return "only its owner " + node->owner + " may open " + node_path;
}

// The device a user most likely means to link: an adapter before a port of
// the computer's own.
std::string link_example(const std::vector<SerialDevice>& devices) {
  // Links are skipped. The first non-ttyS node is returned at once, the first ttyS node is kept as
  // a fallback, and "/dev/ttyUSB0" is used when the list offers neither.
  const SerialDevice* own_port = nullptr;
  for (const SerialDevice& d : devices) {
    if (!d.link_target.empty()) continue;
    if (!d.path.substr(d.path.rfind('/') + 1).starts_with("ttyS")) return d.path;
    if (own_port == nullptr) own_port = &d;
  }
  return own_port != nullptr ? own_port->path : "/dev/ttyUSB0";
}

std::string devices_advice(int port, const PortFacts& facts) {
  std::string listed;
  for (const SerialDevice& d : facts.devices) {
    if (!listed.empty()) listed += ", ";
    const std::string label = device_label(d.path, d.link_target);
    // A device with port 0 is listed by its label only, since no number reaches it without a link.
    listed += d.port > 0 ? "port " + std::to_string(d.port) + " (" + label + ")"
                         : label + " (no port number without a link)";
  }
  std::string advice = listed.empty() ? "no serial device found: plug the adapter in"
                                      : "serial devices here: " + listed;
  if (facts.ttys_unknown) advice += " (/dev/ttyS* not told apart from nodes without hardware)";
  // An empty program folder becomes ".", so the suggested link is "./com<N>".
  std::string folder = facts.program_folder.empty() ? "." : facts.program_folder;
  if (!folder.ends_with('/')) folder += '/';
  advice += "; to use a device as port " + std::to_string(port) + ": ln -s " +
            link_example(facts.devices) + " " + folder + "com" + std::to_string(port);
  return advice;
}

std::string holders_advice(const std::vector<PortHolder>& holders) {
  // No holders found means the port is held by a process this user cannot see.
  if (holders.empty()) return "another program holds it; this user cannot see which";
  std::string advice = "held by ";
  for (std::size_t i = 0; i < holders.size(); ++i) {
    if (i > 0) advice += ", ";
    advice += holders[i].name + " (process " + std::to_string(holders[i].pid) + ")";
  }
  return advice;
}

}  // namespace

PortTrouble trouble_of(const PortFailure& failure) {
  // When no device path is named (ports 97 to 255 with no link), the trouble is no_device whatever
  // the errno says.
  if (failure.device.empty()) return PortTrouble::no_device;
  switch (failure.error) {
    case EACCES:
    case EPERM:
      return PortTrouble::not_allowed;
    // A /dev/ttyS node without hardware behind it answers EIO.
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case EIO:
      return PortTrouble::no_device;
    case EBUSY:
    // A refused lock (EWOULDBLOCK) counts as the port being held, the same as EBUSY.
    case EWOULDBLOCK:
      return PortTrouble::held;
    default:
      return PortTrouble::other;
  }
}

std::string port_label(int port, std::string_view device, std::string_view link_target) {
  std::string label = "port " + std::to_string(port);
  if (!device.empty()) label += " (" + device_label(device, link_target) + ")";
  return label;
}

ErrorCause port_cause(const PortFailure& failure, const PortFacts& facts) {
  ErrorCause cause{.what = port_label(failure.port, failure.device, failure.link_target),
                   .system_error = failure.error};
  // For a link, the permissions that matter are those of its target node, so advice names the
  // target.
  const std::string node_path = failure.link_target.empty() ? failure.device : failure.link_target;
  switch (trouble_of(failure)) {
    case PortTrouble::not_allowed:
      cause.advice = access_advice(node_path, facts.node);
      break;
    case PortTrouble::no_device:
      if (failure.device.empty()) {
        // Nothing was opened, so no system error is reported; the detail explains the missing
        // device instead.
        cause.system_error = 0;
        cause.detail = "no device: ports 97 to 255 are named only by a com<N> link";
      }
      cause.advice = devices_advice(failure.port, facts);
      break;
    case PortTrouble::held:
      // A refused lock is reported as EBUSY, so both ways of being held read the same.
      cause.system_error = EBUSY;
      cause.advice = holders_advice(facts.holders);
      break;
    case PortTrouble::other:
      // Any other refusal keeps only the label and the errno, with no advice.
      break;
  }
  return cause;
}

}  // namespace pat
