// make install and make uninstall in a home of the test's own: the program
// in the user's folder with its link and desktop entry, started by name from
// another folder, a second install beside a running copy and the records,
// and the uninstall that leaves the records. The program is built here in a
// build folder of its own, as make install builds it: the program alone.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e_dialogue.h"
#include "tests/e2e_support.h"
#include "tests/support/make_run.h"

namespace pat::test {
namespace {

namespace fs = std::filesystem;

const std::string header = "ACME TESTING LTD\r\n";

// What a folder holds but the program: each file's bytes, each link's target.
std::map<std::string, std::string> records_in(const std::string& folder) {
  std::map<std::string, std::string> found;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name == "pat-downloader") continue;
    found[name] = e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string()
                                 : read_bytes(e.path().string());
  }
  return found;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

bool has_line(const std::string& text, const std::string& line) {
  const std::vector<std::string> lines = lines_of(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

ino_t inode_of(const std::string& path) {
  struct stat s {};
  return ::stat(path.c_str(), &s) == 0 ? s.st_ino : 0;
}

class Install : public ::testing::Test {
 protected:
  ScratchFolder scratch{"pat-install"};
  const std::string home = scratch.file("home");
  // A folder name with a blank, as a user may choose.
  const std::string prefix = home + "/PAT records";
  const std::string program = prefix + "/pat-downloader";
  const std::string link = home + "/.local/bin/pat-downloader";
  const std::string entry = home + "/.local/share/applications/pat-downloader.desktop";
  const std::string build = scratch.file("build");

  void SetUp() override { fs::create_directory(home); }

  DetachedRun make(const std::string& goal, const std::string& to = "") {
    return run_make(PAT_SOURCE_DIR, {goal, "BUILD=" + build, "JOBS=2", "PREFIX=" + (to.empty() ? prefix : to)},
                    {"HOME=" + home});
  }

  // The program by name, as a terminal finds it through the link.
  std::string by_name() const { return "PATH='" + home + "/.local/bin':\"$PATH\" pat-downloader"; }

  bool window_built() const {
    return has_line(read_bytes(build + "/CMakeCache.txt"), "PAT_WINDOW_BUILT:INTERNAL=ON");
  }

  void expect_installed() {
    EXPECT_EQ(read_bytes(program), read_bytes(build + "/bin/pat-downloader"));
    EXPECT_EQ(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), program);
    if (!window_built()) {
      // Started from a menu, a program without its window could show nothing.
      EXPECT_FALSE(path_exists(entry));
      return;
    }
    const std::string text = read_bytes(entry);
    EXPECT_TRUE(has_line(text, "Exec=\"" + program + "\"")) << text;
    EXPECT_TRUE(has_line(text, "Path=" + prefix)) << text;
    EXPECT_TRUE(has_line(text, "Terminal=false")) << text;
    const DetachedRun valid = run_detached({"desktop-file-validate", entry});
    EXPECT_EQ(valid.status, 0) << "desktop-file-validate (scripts/install-deps --test installs it)";
    EXPECT_EQ(valid.out + valid.err, "");
  }
};

TEST_F(Install, HomeOfItsOwnKeptAcrossInstallsAndUninstall) {
  const DetachedRun first = make("install");
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  expect_installed();
  // The program alone: the build never looked for the test libraries.
  const std::string cache = read_bytes(build + "/CMakeCache.txt");
  EXPECT_TRUE(has_line(cache, "BUILD_TESTING:BOOL=OFF"));
  EXPECT_EQ(cache.find("GTest"), std::string::npos);

  // Started by name from another folder, it reads its configuration and
  // header and finds its port in its own folder, and saves there.
  write_bytes(prefix + "/quelmarint.cfg", "ReportFormat=3\r\n");
  write_bytes(prefix + "/header.txt", header);
  fs::create_symlink("/dev/ttyUSB7", prefix + "/com4");
  RunFolder elsewhere;
  fs::remove(elsewhere.file("pat-downloader"));
  {
    SimTester tester(prefix, {.send = certificate_download(2), .baud = 0});
    TmuxRun run(elsewhere, "", by_name());
    answer_up_to_capture(run, "3", "2", "shop", "7");
    run.key("Enter");
    ASSERT_TRUE(run.wait_row(2, " Finished", 30)) << run.screen_text();
    EXPECT_EQ(run.row(4), " File 'shop.txt' created");
    run.key("Enter");
    EXPECT_EQ(run.wait_exit(), 0);
  }
  EXPECT_EQ(read_bytes(prefix + "/shop.txt").rfind(header + "Appliance ID   Tested   Location", 0), 0u)
      << read_bytes(prefix + "/shop.txt");
  EXPECT_EQ(elsewhere.entries(), std::vector<std::string>{});
  // Beside them the tester's files, which must stay as well.
  const std::map<std::string, std::string> records = records_in(prefix);
  for (const char* name : {"quelmarint.cfg", "header.txt", "com4", "shop.txt"})
    ASSERT_EQ(records.count(name), 1u) << name;

  // A second install while a copy runs: the program is replaced whole, the
  // running copy goes on, and the records stay byte for byte.
  const ino_t before = inode_of(program);
  {
    TmuxRun running(elsewhere, "/v", by_name());
    ASSERT_TRUE(running.wait_row(25, "Press any key to continue")) << running.screen_text();
    const DetachedRun second = make("install");
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_NE(inode_of(program), before);
    expect_installed();
    EXPECT_EQ(records_in(prefix), records);
    running.key("Enter");
    EXPECT_EQ(running.wait_exit(), 0);
  }

  // The link and the entry of another folder's program are not ours.
  const DetachedRun other = make("uninstall", scratch.file("other"));
  EXPECT_EQ(other.status, 0) << other.out << other.err;
  expect_installed();

  const DetachedRun removed = make("uninstall");
  EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
  EXPECT_FALSE(path_exists(program));
  EXPECT_FALSE(path_exists(link));
  EXPECT_FALSE(path_exists(entry));
  EXPECT_EQ(records_in(prefix), records);

  // For packagers: the program alone, straight into the prefix.
  const std::string packaged = scratch.file("package root");
  const DetachedRun cmake =
      run_detached({"cmake", "--install", build, "--prefix", packaged});
  ASSERT_EQ(cmake.status, 0) << cmake.out << cmake.err;
  EXPECT_EQ(read_bytes(packaged + "/pat-downloader"), read_bytes(build + "/bin/pat-downloader"));
  EXPECT_EQ(fs::status(packaged + "/pat-downloader").permissions() & fs::perms::owner_exec,
            fs::perms::owner_exec);
  EXPECT_FALSE(path_exists(link));
  EXPECT_FALSE(path_exists(entry));
}

}  // namespace
}  // namespace pat::test
