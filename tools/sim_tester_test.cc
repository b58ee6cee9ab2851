/*
 * Tests run the sim_tester tool as a child process in a scratch folder and drive it through the
 * downloader's serial-port code. start() spawns it with a com12 link and a ready file, then polls
 * until that file appears. open_port() opens port 12 while the working directory is the folder
 * holding that link, and restores the old directory even when opening throws. exit_status() reaps
 * the child, and TearDown kills any child still running, so a failed test leaves no process
 * behind.
 */
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "downloader/run_error.h"
#include "downloader/serial/serial_port.h"
#include "downloader/serial/serial_settings.h"
#include "tests/support/scratch_folder.h"

extern char** environ;

namespace pat {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs the tool (built beside this test program) in a temporary folder.
class SimTester : public ::testing::Test {
 protected:
  void SetUp() override {
    // /proc/self/exe resolves to this test binary, so the tool is looked up in the same build
    // folder.
    tool_ = fs::read_symlink("/proc/self/exe").parent_path() / "sim_tester";
    ASSERT_TRUE(fs::exists(tool_)) << "build the sim_tester target first: " << tool_;
    saved_ = fs::current_path();
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    fs::current_path(saved_);
  }

  // Starts the tool on link com12 and waits until it reports ready.
  void start(std::vector<std::string> args) {
    // The fixed arguments go first, so a test's own --timeout lands later in argv; the tool's
    // parser keeps the last value it sees.
    args.insert(args.begin(), {tool_.string(), "--link", (dir_ / "com12").string(),
                               "--timeout", "30", "--ready", (dir_ / "ready").string()});
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ASSERT_EQ(::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!fs::exists(dir_ / "ready")) {
      ASSERT_LT(Clock::now(), deadline) << "the tool never became ready";
      // A tool that exits before writing the ready file, for example on a rejected argument, ends
      // the wait at once instead of after 20 seconds.
      ASSERT_NE(::waitpid(pid_, nullptr, WNOHANG), pid_) << "the tool ended early";
      ::poll(nullptr, 0, 10);
    }
    ASSERT_TRUE(fs::is_symlink(dir_ / "com12"));
  }

  int open_port() {
    fs::current_path(dir_);
    SerialSettings s;
    s.port = 12;
    s.baud_rate = 28800;
    s.parity = Parity::none;
    s.data_bits = 8;
    try {
      const int fd = open_serial_port(s);
      fs::current_path(saved_);
      return fd;
    } catch (...) {
      fs::current_path(saved_);
      throw;
    }
  }

  int exit_status() {
    int status = -1;
    EXPECT_EQ(::waitpid(pid_, &status, 0), pid_);
    // Clearing pid_ stops TearDown from killing and waiting for a child that is already reaped.
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  test::ScratchFolder folder_{"pat-sim-tester"};
  fs::path tool_, dir_{folder_.path()}, saved_;
  pid_t pid_ = 0;
};

TEST_F(SimTester, SendsWholeDownloadOnceThePortIsSetUp) {
  // Every byte value, many times over, so that any line processing shows.
  std::string download;
  // (i * 7 + i / 256) & 0xff shifts the sequence by one every 256 bytes: i = 0 gives 0, and i =
  // 256 gives 1793 & 0xff = 1.
  for (int i = 0; i < 200000; ++i) download += static_cast<char>((i * 7 + i / 256) & 0xff);
  const fs::path send = dir_ / "download.bin";
  std::ofstream(send, std::ios::binary) << download;
  start({"--send", send.string(), "--fast"});
  struct stat line;
  ASSERT_EQ(::stat((dir_ / "com12").c_str(), &line), 0);
  // The tool keeps only the pty master open, so the port side must not be reported open before the
  // downloader opens it.
  ASSERT_FALSE(device_open_elsewhere(line.st_rdev)) << "the tester holds the port's side";

  const int fd = open_port();
  std::string got;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (got.size() < download.size() && Clock::now() < deadline) {
    if (serial_bytes_waiting(fd) == 0) serial_wait_readable(fd, 100);
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ASSERT_GE(n, 0);
    got.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);

  EXPECT_EQ(exit_status(), 0);
  EXPECT_EQ(got.size(), download.size());
  EXPECT_TRUE(got == download) << "bytes differ";
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "com12"))) << "link left behind";
}

// The tester's end stays open past its time-out until it is told to end:
// only then does the port see the line go away.
TEST_F(SimTester, KeepsItsEndOpenUntilToldToHangUp) {
  const fs::path send = dir_ / "download.bin";
  std::ofstream(send, std::ios::binary) << "abc";
  start({"--send", send.string(), "--fast", "--timeout", "1"});
  const int fd = open_port();
  std::string got;
  const auto deadline = Clock::now() + std::chrono::milliseconds(1500);
  while (Clock::now() < deadline) {
    EXPECT_EQ(serial_wait_readable(fd, 100), 0) << "hung up after " << got.size() << " bytes";
    char buf[16];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got, "abc");
  // Before SIGTERM the tool still holds the master, so the port must report no hang-up.
  EXPECT_EQ(serial_hang_up(fd), 0);

  ::kill(pid_, SIGTERM);
  exit_status();
  // Once the tool has exited and its master is closed, the port should see POLLHUP.
  EXPECT_NE(serial_hang_up(fd) & POLLHUP, 0);
  ::close(fd);
}

TEST_F(SimTester, HeldPortIsRefusedUntilTheHolderEnds) {
  start({"--hold-lock"});
  try {
    ::close(open_port());
    ADD_FAILURE() << "a held port was opened";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number, 68);
  }
  ::kill(pid_, SIGTERM);
  // main turns a hold that a signal ends into exit status 0.
  EXPECT_EQ(exit_status(), 0);
  // The Tester destructor removes the link it made, even when a signal ends the run.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "com12"))) << "link left behind";
}

}  // namespace
}  // namespace pat
