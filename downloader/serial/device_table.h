#pragma once

#include <string>
#include <string_view>

// Which device a port number names when no com<N> link does, both ways.

namespace pat {

// Ports 1-32 /dev/ttyS0-31, 33-64 /dev/ttyUSB0-31, 65-96 /dev/ttyACM0-31;
// empty for 97-255, which only a link names.
std::string default_device(int port);

// The port whose default device is /dev/<name> ("ttyUSB0" gives 33); 0 for
// a name that no port number reaches.
int default_port(std::string_view name);

}  // namespace pat
