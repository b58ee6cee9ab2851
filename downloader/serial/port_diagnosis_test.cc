/*
 * Checks port_cause for each kind of trouble. Each case pairs a PortFailure with only the facts
 * that its trouble reads, then compares the label, the system error, the detail and the advice.
 */
#include "downloader/serial/port_diagnosis.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace pat {
namespace {

// A node its non-root group may read and write, so an EACCES failure yields advice to join that
// group.
const DeviceNode dialout_node{.mode = 0660, .gid = 20, .owner = "root", .group = "dialout"};

// Builds facts for the no_device cases. The program folder is fixed so that the suggested ln -s
// line can be predicted.
PortFacts with_devices(std::vector<SerialDevice> devices, bool ttys_unknown = false) {
  return {.devices = std::move(devices), .ttys_unknown = ttys_unknown,
          .program_folder = "/home/ann/pat"};
}

TEST(PortCause, EachTroubleSaysWhatToDo) {
  struct Case {
    const char* name;
    PortFailure failure;
    PortFacts facts;
    ErrorCause expected;
  };
  // In the adapter case, the link com5 is skipped and /dev/ttyS0 is only a fallback, so
  // /dev/ttyUSB0 is suggested. In the port 200 case no device is named, so the ENOENT becomes
  // system error 0 with a detail. In the EWOULDBLOCK case the error is reported as EBUSY.
  const std::vector<Case> cases = {
      {"not in the device's group",
       {.port = 33, .device = "/dev/ttyUSB0", .error = EACCES},
       {.node = dialout_node},
       {.what = "port 33 (/dev/ttyUSB0)", .system_error = EACCES,
        .advice = "/dev/ttyUSB0 belongs to the group dialout: join it with sudo usermod -aG "
                  "dialout $USER, then log in again"}},
      {"the group of a linked device is the target's",
       {.port = 3, .device = "com3", .link_target = "/dev/ttyACM0", .error = EACCES},
       {.node = DeviceNode{.mode = 0660, .gid = 14, .owner = "root", .group = "uucp"}},
       {.what = "port 3 (com3 -> /dev/ttyACM0)", .system_error = EACCES,
        .advice = "/dev/ttyACM0 belongs to the group uucp: join it with sudo usermod -aG uucp "
                  "$USER, then log in again"}},
      {"a group that may not open it is no help",
       {.port = 1, .device = "/dev/ttyS0", .error = EACCES},
       {.node = DeviceNode{.mode = 0600, .gid = 20, .owner = "root", .group = "dialout"}},
       {.what = "port 1 (/dev/ttyS0)", .system_error = EACCES,
        .advice = "only its owner root may open /dev/ttyS0"}},
      {"nor is the group root",
       {.port = 1, .device = "/dev/ttyS0", .error = EPERM},
       {.node = DeviceNode{.mode = 0660, .gid = 0, .owner = "root", .group = "root"}},
       {.what = "port 1 (/dev/ttyS0)", .system_error = EPERM,
        .advice = "only its owner root may open /dev/ttyS0"}},
      {"a node that could not be looked at",
       {.port = 1, .device = "/dev/ttyS0", .error = EACCES},
       {},
       {.what = "port 1 (/dev/ttyS0)", .system_error = EACCES}},
      {"no device: the adapter is offered before the computer's own port",
       {.port = 34, .device = "/dev/ttyUSB1", .error = ENOENT},
       with_devices({{1, "/dev/ttyS0", ""},
                     {5, "com5", "/dev/ttyACM0"},
                     {33, "/dev/ttyUSB0", ""},
                     {0, "/dev/ttyUSB40", ""}}),
       {.what = "port 34 (/dev/ttyUSB1)", .system_error = ENOENT,
        .advice = "serial devices here: port 1 (/dev/ttyS0), port 5 (com5 -> /dev/ttyACM0), "
                  "port 33 (/dev/ttyUSB0), /dev/ttyUSB40 (no port number without a link); to "
                  "use a device as port 34: ln -s /dev/ttyUSB0 /home/ann/pat/com34"}},
      {"a ttyS node without hardware answers EIO",
       {.port = 2, .device = "/dev/ttyS1", .error = EIO},
       with_devices({{1, "/dev/ttyS0", ""}}),
       {.what = "port 2 (/dev/ttyS1)", .system_error = EIO,
        .advice = "serial devices here: port 1 (/dev/ttyS0); to use a device as port 2: ln -s "
                  "/dev/ttyS0 /home/ann/pat/com2"}},
      {"no serial device at all",
       {.port = 3, .device = "com3", .link_target = "/dev/ttyUSB0", .error = ENOENT},
       with_devices({}, true),
       {.what = "port 3 (com3 -> /dev/ttyUSB0)", .system_error = ENOENT,
        .advice = "no serial device found: plug the adapter in (/dev/ttyS* not told apart from "
                  "nodes without hardware); to use a device as port 3: ln -s /dev/ttyUSB0 "
                  "/home/ann/pat/com3"}},
      {"a port number that names no device",
       {.port = 200, .error = ENOENT},
       with_devices({{33, "/dev/ttyUSB0", ""}}),
       {.what = "port 200",
        .detail = "no device: ports 97 to 255 are named only by a com<N> link",
        .advice = "serial devices here: port 33 (/dev/ttyUSB0); to use a device as port 200: "
                  "ln -s /dev/ttyUSB0 /home/ann/pat/com200"}},
      {"held by a program this user sees",
       {.port = 33, .device = "/dev/ttyUSB0", .error = EBUSY},
       {.holders = {{4242, "minicom"}}},
       {.what = "port 33 (/dev/ttyUSB0)", .system_error = EBUSY,
        .advice = "held by minicom (process 4242)"}},
      {"a lock refused is held too, and names every holder",
       {.port = 33, .device = "/dev/ttyUSB0", .error = EWOULDBLOCK},
       {.holders = {{17, "sh"}, {18, "cat"}}},
       {.what = "port 33 (/dev/ttyUSB0)", .system_error = EBUSY,
        .advice = "held by sh (process 17), cat (process 18)"}},
      {"held by a program hidden from this user",
       {.port = 33, .device = "/dev/ttyUSB0", .error = EBUSY},
       {},
       {.what = "port 33 (/dev/ttyUSB0)", .system_error = EBUSY,
        .advice = "another program holds it; this user cannot see which"}},
      {"any other refusal is the system's reason alone",
       {.port = 3, .device = "com3", .link_target = "/tmp/notes", .error = ENOTTY},
       {},
       {.what = "port 3 (com3 -> /tmp/notes)", .system_error = ENOTTY}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ErrorCause cause = port_cause(c.failure, c.facts);
    EXPECT_EQ(cause.what, c.expected.what);
    EXPECT_EQ(cause.system_error, c.expected.system_error);
    // The detail stays empty in every case except the port that names no device.
    EXPECT_EQ(cause.detail, c.expected.detail);
    EXPECT_EQ(cause.advice, c.expected.advice);
  }
}

}  // namespace
}  // namespace pat
