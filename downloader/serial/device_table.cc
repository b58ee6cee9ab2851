/*
 * Converts between port numbers and default serial device paths using one table of three device
 * families, each a run of 32 ports. default_device and default_port undo each other over ports 1
 * to 96.
 */
#include "downloader/serial/device_table.h"

#include <charconv>

namespace pat {
namespace {

struct Family {
  std::string_view name;
  int first_port;
};
// Each family starts 32 after the previous one, so port 40 falls in ttyUSB (33 to 64) and gives
// /dev/ttyUSB7.
constexpr Family families[] = {{"ttyS", 1}, {"ttyUSB", 33}, {"ttyACM", 65}};
constexpr int family_size = 32;

}  // namespace

std::string default_device(int port) {
  for (const Family& f : families) {
    if (port >= f.first_port && port < f.first_port + family_size)
      return "/dev/" + std::string(f.name) + std::to_string(port - f.first_port);
  }
  return {};
}

int default_port(std::string_view name) {
  for (const Family& f : families) {
    if (!name.starts_with(f.name)) continue;
    const std::string_view digits = name.substr(f.name.size());
    // The kernel's own names: digits alone, no leading zero.
    if (digits.empty() || digits[0] < '0' || digits[0] > '9') return 0;
    // Rejects "01" so that each name maps to a port whose default_device prints exactly that name
    // back.
    if (digits.size() > 1 && digits[0] == '0') return 0;
    int index = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
    // An index of 32 or more is past the family's run; ttyS32 gives 0, not 33.
    return index < family_size ? f.first_port + index : 0;
  }
  return 0;
}

}  // namespace pat
