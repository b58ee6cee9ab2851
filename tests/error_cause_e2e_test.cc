// The line on standard error after a run of the real program that ended on
// an error screen or the no-data screen: written only once the terminal is
// given back, the screens as they ever were.

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e_dialogue.h"
#include "tests/e2e_support.h"
#include "tests/support/plain_reader.h"

namespace pat::test {
namespace {

namespace fs = std::filesystem;

// Builds a pattern that matches the text literally by putting a backslash before each regex
// special character ($& is the whole match), so "shop.txt" becomes "shop\.txt" and its dot matches
// only a dot; the expected lines join such escaped text with raw pattern parts.
std::string escaped(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// Gives the target of the run folder's com3 link; every case that calls it has made a SimTester in
// the folder first, and the expected lines show that target after "com3 -> ".
std::string pty_of(const RunFolder& folder) {
  return fs::read_symlink(folder.file("com3")).string();
}

// What one case starts and expects.
struct Scene {
  // Held as shared_ptr<void> so any object, or a pair of them, can be kept; the Scene lives
  // through the whole test body, so these objects outlive the program's exit.
  std::shared_ptr<void> alive;  // what must outlive the run
  std::string skip;             // why the case cannot run here
  std::string program = "./pat-downloader";
  std::string args;
  bool dialogue = true;         // answers port 3 (or `port`), shop, Certificate
  std::string port = "3";
  std::string name = "shop";
  bool escape = false;          // Escape during the wait for data
  int row = 4;
  std::string row_text = " Error: 68";
  std::string line;             // a pattern of the whole of standard error
};

struct Case {
  const char* name;
  std::function<Scene(RunFolder&)> prepare;
};

// Lets gtest print a parameter by its name rather than as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// A device the user may not open: the tester's line given to root:dialout,
// mode 660, and the program run as nobody, outside the group.
Scene not_in_the_group(RunFolder& folder) {
  // A Scene with only skip set leaves every other field at its default; the test skips before it
  // uses them.
  if (::geteuid() != 0) return {.skip = "needs root to give a device to a group and change user"};
  const group* dialout = ::getgrnam("dialout");
  if (dialout == nullptr) return {.skip = "no group dialout here"};
  auto tester = std::make_shared<SimTester>(folder, TesterOptions{.timeout = 30});
  const std::string line = pty_of(folder);
  // Owner root (uid 0), group dialout, mode 0660: owner and group may read and write, others
  // nothing, so nobody is refused the device.
  if (::chown(line.c_str(), 0, dialout->gr_gid) != 0 || ::chmod(line.c_str(), 0660) != 0)
    return {.skip = "cannot change the owner of " + line};
  // nobody must reach the program and make its output file there.
  fs::permissions(folder.path(), fs::perms::all);
  // Others need read and execute on the program to run it as nobody.
  fs::permissions(folder.file("pat-downloader"),
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec);
  // setpriv drops to nobody:nogroup and clears supplementary groups, so the run is outside
  // dialout.
  return {.alive = tester,
          .program = "setpriv --reuid=nobody --regid=nogroup --clear-groups ./pat-downloader",
          .line = escaped("pat-downloader: port 3 (com3 -> " + line + "): Permission denied; " +
                          line + " belongs to the group dialout: join it with sudo usermod " +
                          "-aG dialout $USER, then log in again\n")};
}

Scene no_device(RunFolder& folder) {
  // Port 64 names /dev/ttyUSB31 in the expected line; the case only holds where that device is
  // absent.
  if (fs::exists("/dev/ttyUSB31")) return {.skip = "this machine has a /dev/ttyUSB31"};
  // The device list differs by machine, so that part is a raw alternative; the advice names the
  // canonical folder path of the com64 link.
  return {.port = "64",
          .line = escaped("pat-downloader: port 64 (/dev/ttyUSB31): No such file or directory; ") +
                  "(serial devices here: .*|no serial device found: .*); to use a device as " +
                  "port 64: ln -s /dev/[a-zA-Z0-9]+ " +
                  escaped(fs::canonical(folder.path()).string() + "/com64") + "\n"};
}

Scene held_without_a_lock(RunFolder& folder) {
  auto tester = std::make_shared<SimTester>(folder, TesterOptions{.timeout = 30});
  const std::string line = pty_of(folder);
  // The reader keeps the line open and takes no lock; the expected line names the reader's pid
  // under the name run_tests.
  auto reader = std::make_shared<PlainReader>(line);
  if (!reader->opened()) return {.skip = "cannot open " + line};
  const std::string pid = std::to_string(reader->pid());
  return {.alive = std::make_shared<std::pair<std::shared_ptr<SimTester>,
                                              std::shared_ptr<PlainReader>>>(tester, reader),
          .line = escaped("pat-downloader: port 3 (com3 -> " + line +
                          "): Device or resource busy; held by run_tests (process " + pid +
                          ")\n")};
}

Scene held_with_a_lock(RunFolder& folder) {
  // The tester holds a lock, and its pid is not known here, so the pid is matched by [0-9]+.
  auto tester =
      std::make_shared<SimTester>(folder, TesterOptions{.hold_lock = true, .timeout = 30});
  return {.alive = tester,
          .line = escaped("pat-downloader: port 3 (com3 -> " + pty_of(folder) +
                          "): Device or resource busy; held by sim_tester (process ") +
                  "[0-9]+\\)\n"};
}

Scene missing_folder(RunFolder&) {
  // No tester is made; the run fails on the output file, with error 76 on row 2.
  return {.name = "nofolder/shop",
          .row = 2,
          .row_text = " Error: 76",
          .line = escaped("pat-downloader: nofolder/shop.txt: No such file or directory; the "
                          "folder nofolder/ does not exist\n")};
}

Scene folder_as_name(RunFolder& folder) {
  // A directory named shop.txt makes the output path a directory, giving error 70 and "Is a
  // directory".
  fs::create_directory(folder.file("shop.txt"));
  return {.row_text = " Error: 70", .line = "pat-downloader: shop\\.txt: Is a directory\n"};
}

Scene nothing_received(RunFolder& folder) {
  auto tester = std::make_shared<SimTester>(folder, TesterOptions{.timeout = 30});
  // The test presses Escape during the wait; the time waited varies, so the pattern takes any of
  // three phrasings.
  return {.alive = tester,
          .escape = true,
          .row = 3,
          .row_text = " NO FILE RECEIVED FROM SUPERNOVA - CHECK COM PORT SETTINGS",
          .line = escaped("pat-downloader: port 3 (com3 -> " + pty_of(folder) +
                          "): nothing received in ") +
                  "(less than a second|1 second|[0-9]+ seconds) \\(Escape ended the wait\\)\n"};
}

Scene version_lines(RunFolder&) {
  // /v runs with no dialogue; the pattern is empty, so regex_match accepts only an empty standard
  // error.
  return {.args = "/v", .dialogue = false, .row = 3,
          .row_text = " Version : 0.12 - 16-11-2019", .line = ""};
}

class StandardErrorLine : public ::testing::TestWithParam<Case> {};

TEST_P(StandardErrorLine, WrittenOnStandardErrorOnceTheScreenIsGone) {
  RunFolder folder;
  const Scene r = GetParam().prepare(folder);
  if (!r.skip.empty()) GTEST_SKIP() << r.skip;
  // Standard error goes to .stderr in the run folder, so it can be read while the screen is still
  // shown.
  TmuxRun run(folder, r.args, r.program + " 2>.stderr");
  if (r.dialogue) {
    answer_up_to_capture(run, r.port, "2", r.name, "2");
    run.key("Enter");
  }
  if (r.escape) {
    ASSERT_TRUE(run.wait_contains(" Hit ESC to quit :")) << run.screen_text();
    run.key("Escape");
  }
  // Both rows must appear before .stderr is checked, so the check falls while the closing screen
  // is up.
  ASSERT_TRUE(run.wait_row(r.row, r.row_text)) << run.screen_text();
  ASSERT_TRUE(run.wait_row(25, "Press any key to continue")) << run.screen_text();
  EXPECT_EQ(folder.read(".stderr"), "") << "written while the screen was shown";
  run.key("Enter");
  // The program exits with 0 even after an error screen.
  EXPECT_EQ(run.wait_exit(), 0);
  const std::string written = folder.read(".stderr");
  // regex_match must cover the whole of standard error, so any extra output fails.
  EXPECT_TRUE(std::regex_match(written, std::regex(r.line))) << written;
  // A directory named shop.txt (FolderAsName) passes; only a regular file left behind fails.
  EXPECT_FALSE(folder.exists("shop.txt") && !fs::is_directory(folder.file("shop.txt")));
}

// The lambda names each instance after its Case name.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandardErrorLine,
    ::testing::Values(Case{"NotInTheGroup", not_in_the_group}, Case{"NoDevice", no_device},
                      Case{"HeldWithoutALock", held_without_a_lock},
                      Case{"HeldWithALock", held_with_a_lock},
                      Case{"MissingFolder", missing_folder},
                      Case{"FolderAsName", folder_as_name},
                      Case{"NothingReceived", nothing_received},
                      Case{"VersionLinesWriteNothing", version_lines}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pat::test
