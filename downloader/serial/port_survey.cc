/*
 * Collects, for a serial port that failed to open, the facts that explain why, reading them under
 * the /dev, /proc, tty class and program folders named in SystemRoots. survey_port picks one
 * inquiry from the kind of trouble trouble_of gives the failure: the refused node's owner, group
 * and mode; a sorted list of com<N> links and serial nodes; or the other processes holding the
 * node. processes_holding walks the numeric /proc entries, and process_holds with same_node
 * compares each descriptor's target with the node's stat.
 */
#include "downloader/serial/port_survey.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "downloader/serial/device_table.h"
#include "downloader/text/text.h"

namespace pat {
namespace {

// Character devices match by device number alone, so any path or link to the same device counts;
// other files match by filesystem and inode, and the two kinds never match each other.
bool same_node(const struct stat& a, const struct stat& b) {
  if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode)) return a.st_rdev == b.st_rdev;
  return !S_ISCHR(a.st_mode) && !S_ISCHR(b.st_mode) && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// Whether one of the process's descriptors is the node.
bool process_holds(int proc_fd, const char* pid, const struct stat& node) {
  // pid is a bare entry name such as "4242", opened relative to proc_fd.
  const int dir_fd = ::openat(proc_fd, (std::string(pid) + "/fd").c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return false;  // gone, or not ours to read
  DIR* dir = ::fdopendir(dir_fd);
  // fdopendir failed, so dir_fd is still ours to close; once it succeeds, closedir releases it.
  if (dir == nullptr) {
    ::close(dir_fd);
    return false;
  }
  bool holds = false;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    struct stat st;
    // Flags 0 make fstatat follow the fd link to what is open; entries that vanish or cannot be
    // followed are passed over.
    if (::fstatat(dir_fd, entry->d_name, &st, 0) == 0 && same_node(st, node)) {
      holds = true;
      break;
    }
  }
  ::closedir(dir);
  return holds;
}

// The first line of a small file; empty when it cannot be read.
std::string first_line(const std::string& path) {
  // A missing file leaves the stream failed and line empty; the newline of a comm or type file is
  // not kept.
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::optional<DeviceNode> node_of(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // Keeps permission, setuid, setgid and sticky bits; stat follows links, so a com<N> link reports
  // its target.
  DeviceNode node{.mode = st.st_mode & 07777, .gid = st.st_gid};
  const passwd* owner = ::getpwuid(st.st_uid);
  // An id with no entry shows as its number, so owner and group are filled either way.
  node.owner = owner != nullptr ? owner->pw_name : std::to_string(st.st_uid);
  const group* g = ::getgrgid(st.st_gid);
  node.group = g != nullptr ? g->gr_name : std::to_string(st.st_gid);
  return node;
}

// "com<N>" in any letter case, N from 1 to 255 without a leading zero.
int link_port(std::string_view name) {
  // Four to six characters leave one to three digits after "com"; com0 and com05 fail the zero
  // check, com300 the 255 bound.
  if (name.size() < 4 || name.size() > 6) return 0;
  if (ascii_lower(name[0]) != 'c' || ascii_lower(name[1]) != 'o' || ascii_lower(name[2]) != 'm')
    return 0;
  if (name[3] == '0') return 0;
  int port = 0;
  for (const char c : name.substr(3)) {
    if (c < '0' || c > '9') return 0;
    port = port * 10 + (c - '0');
  }
  return port <= 255 ? port : 0;
}

std::vector<std::string> entries_of(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
  ::closedir(dir);
  return names;
}

bool serial_node_name(std::string_view name) {
  return name.starts_with("ttyS") || name.starts_with("ttyUSB") || name.starts_with("ttyACM");
}

void list_devices(const SystemRoots& roots, PortFacts& facts) {
  // stat follows the link, so a dangling one is left out; the entry keeps the bare link name
  // beside where it leads.
  for (const std::string& name : entries_of(roots.program_folder)) {
    const int port = link_port(name);
    const std::string path = roots.program_folder + "/" + name;
    struct stat st;
    if (port > 0 && ::stat(path.c_str(), &st) == 0)
      facts.devices.push_back({port, name, link_target(path)});
  }
  for (const std::string& name : entries_of(roots.dev)) {
    if (!serial_node_name(name)) continue;
    if (name.starts_with("ttyS")) {
      // Every ttyS node exists whether or not a UART stands behind it.
      const std::string type = first_line(roots.tty_class + "/" + name + "/type");
      // Whether a UART stands behind it is unknown, so the node is skipped and the facts say so.
      if (type.empty()) {
        facts.ttys_unknown = true;
        continue;
      }
      // Type 0, or a non-numeric type that atoi turns into 0, means no hardware behind the node.
      if (std::atoi(type.c_str()) == 0) continue;
    }
    facts.devices.push_back({default_port(name), roots.dev + "/" + name, ""});
  }
  std::sort(facts.devices.begin(), facts.devices.end(),
            [](const SerialDevice& a, const SerialDevice& b) {
              // Numbered ports first, in order; the rest after them.
              const unsigned pa = a.port > 0 ? a.port : 1000, pb = b.port > 0 ? b.port : 1000;
              // Port 0 sorts as 1000, after every port up to 255; equal ports fall back to the
              // path for a fixed order.
              return pa != pb ? pa < pb : a.path < b.path;
            });
}

std::string absolute(const std::string& folder) {
  char* real = ::realpath(folder.c_str(), nullptr);
  // realpath mallocs its result, hence the free; an unresolvable folder comes back as given.
  if (real == nullptr) return folder;
  std::string path(real);
  std::free(real);
  return path;
}

}  // namespace

std::string link_target(const std::string& path) {
  char target[4096];
  // readlink writes no terminator, so exactly n bytes are kept; -1 for a non-link gives an empty
  // string.
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

std::vector<PortHolder> processes_holding(const struct stat& node, const std::string& proc,
                                          std::size_t most) {
  std::vector<PortHolder> holders;
  const int proc_fd = ::open(proc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc_fd < 0) return holders;
  DIR* dir = ::fdopendir(proc_fd);
  if (dir == nullptr) {
    ::close(proc_fd);
    return holders;
  }
  const long self = static_cast<long>(::getpid());
  // Stops once `most` holders are found; device_open_elsewhere asks for 1.
  while (holders.size() < most) {
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // "self" and other non-numeric names leave end at a letter and are skipped, as is this
    // process.
    if (*end != '\0' || pid <= 0 || pid == self) continue;
    if (process_holds(proc_fd, entry->d_name, node))
      holders.push_back({pid, first_line(proc + "/" + entry->d_name + "/comm")});
  }
  ::closedir(dir);
  return holders;
}

PortFacts survey_port(const PortFailure& failure, const SystemRoots& roots) {
  PortFacts facts;
  facts.program_folder = absolute(roots.program_folder);
  switch (trouble_of(failure)) {
    case PortTrouble::not_allowed:
      facts.node = node_of(failure.device);
      break;
    case PortTrouble::no_device:
      list_devices(roots, facts);
      break;
    case PortTrouble::held: {
      struct stat st;
      // Following a com<N> link here compares the held node itself.
      if (::stat(failure.device.c_str(), &st) == 0)
        facts.holders = processes_holding(st, roots.proc);
      break;
    }
    case PortTrouble::other:
      break;
  }
  return facts;
}

}  // namespace pat
