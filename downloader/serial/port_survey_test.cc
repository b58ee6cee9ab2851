/*
 * Checks the survey against a fake system in a scratch folder: empty plain files stand in for /dev
 * nodes, folders with a comm file and fd symlinks stand in for processes, and type files stand in
 * for the tty class. Because the nodes are plain files, holders are matched by inode. A last test
 * checks that default_port undoes default_device.
 */
#include "downloader/serial/port_survey.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "downloader/serial/device_table.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace pat {
namespace {

namespace fs = std::filesystem;
using test::write_bytes;

std::vector<std::string> listed(const std::vector<SerialDevice>& devices) {
  std::vector<std::string> lines;
  for (const SerialDevice& d : devices) {
    // One line per device, "port path", with " -> target" for a link, so a whole listing compares
    // as one vector.
    lines.push_back(std::to_string(d.port) + " " + d.path);
    if (!d.link_target.empty()) lines.back() += " -> " + d.link_target;
  }
  return lines;
}

// A /dev, /proc, /sys/class/tty and program folder of plain files and links.
class FakeSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every root must exist before a test writes into it; roots() points SystemRoots at these
    // four.
    for (const char* folder : {"dev", "proc", "tty", "program"})
      fs::create_directory(tree_.file(folder));
  }

  std::string at(const std::string& name) const { return tree_.file(name); }

  void node(const std::string& name) const { write_bytes(at("dev/" + name), ""); }

  void uart_type(const std::string& name, const std::string& type) const {
    fs::create_directory(at("tty/" + name));
    write_bytes(at("tty/" + name + "/type"), type + "\n");
  }

  // A process with descriptor `fd` open on `target`.
  void process(long pid, const std::string& name, int fd, const std::string& target) const {
    const std::string folder = at("proc/" + std::to_string(pid));
    fs::create_directories(folder + "/fd");
    write_bytes(folder + "/comm", name + "\n");
    // The fd entry is a symlink, which fstatat follows to the target just as it follows the links
    // in the real /proc.
    fs::create_symlink(target, folder + "/fd/" + std::to_string(fd));
  }

  SystemRoots roots() const {
    return {.dev = at("dev"), .proc = at("proc"), .tty_class = at("tty"),
            .program_folder = at("program")};
  }

  test::ScratchFolder tree_{"pat-survey"};
};

TEST_F(FakeSystem, ListsTheSerialDevicesThatAnswerByPort) {
  // tty0 and console are not serial names; ttyS01 and ttyS2 have no type file, so they are skipped
  // and set ttys_unknown.
  for (const char* name : {"ttyS0", "ttyS1", "ttyS2", "ttyUSB0", "ttyUSB40", "ttyACM1", "tty0",
                           "console", "ttyS01"})
    node(name);
  uart_type("ttyS0", "4");
  uart_type("ttyS1", "0");  // a node without a UART behind it
  fs::create_symlink(at("dev/ttyUSB0"), at("program/com5"));
  // COM7 leads nowhere and is dropped; com0 has a leading zero and com300 exceeds 255, so neither
  // counts.
  fs::create_symlink(at("dev/ttyUSB7"), at("program/COM7"));  // leads nowhere
  fs::create_symlink(at("dev/ttyUSB0"), at("program/com0"));
  fs::create_symlink(at("dev/ttyUSB0"), at("program/com300"));

  const PortFacts facts =
      survey_port({.port = 34, .device = at("dev/ttyUSB1"), .error = ENOENT}, roots());
  // Ports 1, 5, 33 and 66 in order, then ttyUSB40, which has no default port and sorts last as 0.
  const std::vector<std::string> expected = {
      "1 " + at("dev/ttyS0"),
      "5 com5 -> " + at("dev/ttyUSB0"),
      "33 " + at("dev/ttyUSB0"),
      "66 " + at("dev/ttyACM1"),
      "0 " + at("dev/ttyUSB40"),
  };
  EXPECT_EQ(listed(facts.devices), expected);
  EXPECT_TRUE(facts.ttys_unknown) << "ttyS2 has no type to read";
  EXPECT_EQ(facts.program_folder, fs::canonical(at("program")).string());
  EXPECT_TRUE(facts.holders.empty());
}

TEST_F(FakeSystem, FindsTheOtherProcessesThatHoldTheDevice) {
  node("ttyUSB0");
  node("ttyUSB1");
  process(4242, "minicom", 3, at("dev/ttyUSB0"));
  process(4243, "cat", 0, at("dev/ttyUSB1"));
  process(4244, "screen", 7, at("dev/ttyUSB0"));
  process(static_cast<long>(::getpid()), "pat-downloader", 5, at("dev/ttyUSB0"));
  // A non-numeric self entry and a process with no fd folder must both be passed over, and this
  // test's own pid is excluded though it holds the node.
  fs::create_directories(at("proc/self/fd"));
  fs::create_directories(at("proc/4245"));  // no fd folder to read

  // A com<N> link is followed to the node it leads to.
  fs::create_symlink(at("dev/ttyUSB0"), at("program/com33"));
  const PortFacts facts = survey_port({.port = 33, .device = at("program/com33"),
                                       .link_target = at("dev/ttyUSB0"), .error = EBUSY},
                                      roots());
  std::vector<std::pair<long, std::string>> holders;
  for (const PortHolder& h : facts.holders) holders.emplace_back(h.pid, h.name);
  // readdir order is not fixed, so holders are sorted before comparing.
  std::sort(holders.begin(), holders.end());
  const std::vector<std::pair<long, std::string>> expected = {{4242, "minicom"},
                                                              {4244, "screen"}};
  EXPECT_EQ(holders, expected);
  EXPECT_TRUE(facts.devices.empty());
}

TEST_F(FakeSystem, TellsTheOwnerAndGroupOfANodeRefused) {
  node("ttyUSB0");
  ASSERT_EQ(::chmod(at("dev/ttyUSB0").c_str(), 0660), 0);
  const PortFacts facts =
      survey_port({.port = 33, .device = at("dev/ttyUSB0"), .error = EACCES}, roots());
  ASSERT_TRUE(facts.node.has_value());
  // 0660 passes the 07777 mask unchanged.
  EXPECT_EQ(facts.node->mode, 0660u);
  EXPECT_EQ(facts.node->gid, static_cast<unsigned>(::getegid()));
  EXPECT_FALSE(facts.node->group.empty());
  // A name or else the number as text, so both are filled whatever the user database holds.
  EXPECT_FALSE(facts.node->owner.empty());
  EXPECT_TRUE(facts.devices.empty());
}

// Every default device leads back to its port; other names to none.
TEST(DeviceTable, DefaultPortIsTheInverseOfDefaultDevice) {
  for (int port = 1; port <= 255; ++port) {
    const std::string device = default_device(port);
    if (device.empty()) continue;
    // substr(5) drops "/dev/", since default_port takes a bare node name.
    EXPECT_EQ(default_port(device.substr(5)), port) << device;
  }
  // Names just past the table, with a leading zero, no digits, trailing letters or a sign, and a
  // non-serial tty all give 0.
  for (const char* name : {"ttyS32", "ttyUSB32", "ttyS01", "ttyS", "ttyS1a", "ttyACM-1", "tty0"})
    EXPECT_EQ(default_port(name), 0) << name;
}

}  // namespace
}  // namespace pat
