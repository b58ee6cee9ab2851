// The real program started from a terminal with its standard input and
// output redirected draws on that terminal and takes its keys there; started
// without a controlling terminal (setsid, su -c), it runs in the terminal
// its standard input is. With no terminal, or one whose type cannot place
// the cursor, it says so and ends.

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e_dialogue.h"
#include "tests/e2e_support.h"
#include "tests/support/changed_environment.h"
#include "tests/support/terminal_restored.h"

namespace pat::test {
namespace {

// `su` to another user, who must reach the folder and run the copy.
bool can_start_as_another_user(const RunFolder& folder) {
  if (geteuid() != 0 || run_command({"sh", "-c", "command -v su"}).empty()) return false;
  return chmod(folder.path().c_str(), 0755) == 0 && chmod(folder.file("pat-downloader").c_str(), 0755) == 0;
}

struct RedirectedCase {
  const char* name;
  std::string command;  // as the pane's shell runs it
  std::string output;   // the file that gets what the program writes beside the screen
  bool as_another_user = false;
};

void PrintTo(const RedirectedCase& c, std::ostream* out) { *out << c.name; }

class Redirected : public ::testing::TestWithParam<RedirectedCase> {};

TEST_P(Redirected, DrawsOnTheTerminalAndNothingElsewhere) {
  const RedirectedCase& c = GetParam();
  RunFolder folder;
  if (c.as_another_user && !can_start_as_another_user(folder)) GTEST_SKIP() << "needs root and su";
  TmuxRun run(folder, "", c.command);
  ASSERT_TRUE(run.wait_row(25, "Press any key to continue")) << run.screen_text();
  EXPECT_EQ(run.row(1), "Read Data via RS-232 for Seaward Supernova");
  EXPECT_EQ(run.row(3), " Version : 0.12 - 16-11-2019");
  // The key comes from the terminal, not from the redirected input.
  run.key("x");
  EXPECT_EQ(run.wait_exit(), 0) << run.screen_text();
  EXPECT_EQ(folder.read(c.output), c.output == ".count" ? "0\n" : "");
  expect_terminal_restored(run);
}

INSTANTIATE_TEST_SUITE_P(
    Output, Redirected,
    ::testing::Values(RedirectedCase{"IntoAPipe", "./pat-downloader /v | wc -c > .count", ".count"},
                      // Without a display: no window is wanted.
                      RedirectedCase{"FromNothingIntoAFile",
                                     "env -u DISPLAY ./pat-downloader /v </dev/null >.out", ".out"},
                      // No controlling terminal: standard input's.
                      RedirectedCase{"InASessionOfItsOwn", "setsid -w ./pat-downloader /v 2>.err", ".err"},
                      // Nor may it open the terminal by its name: the
                      // device belongs to the user who logged in.
                      RedirectedCase{"AsAnotherUser",
                                     "su nobody -s /bin/sh -c './pat-downloader /v' 2>.err", ".err", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a controlling terminal Ctrl+C reaches the program as a key, not as
// SIGINT, which would go to the process group that owns the terminal.
class WithoutAControllingTerminal : public ::testing::TestWithParam<RedirectedCase> {};

TEST_P(WithoutAControllingTerminal, CtrlCEndsTheRun) {
  const RedirectedCase& c = GetParam();
  RunFolder folder;
  if (c.as_another_user && !can_start_as_another_user(folder)) GTEST_SKIP() << "needs root and su";
  TmuxRun run(folder, "", c.command);
  ASSERT_TRUE(run.wait_row(2, " Enter COM port number #")) << run.screen_text();
  run.type("7");
  ASSERT_TRUE(run.wait_row(2, " Enter COM port number #7")) << run.screen_text();
  run.key("C-c");
  EXPECT_EQ(run.wait_exit(), 0) << run.screen_text();
  EXPECT_EQ(folder.read(c.output), "");
  expect_terminal_restored(run);
}

INSTANTIATE_TEST_SUITE_P(
    Started, WithoutAControllingTerminal,
    ::testing::Values(RedirectedCase{"BySetsid", "setsid -w ./pat-downloader 2>.err", ".err"},
                      RedirectedCase{"BySu", "su nobody -s /bin/sh -c ./pat-downloader 2>.err", ".err",
                                     true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WithoutAControllingTerminal, AWholeDownload) {
  RunFolder folder;
  const std::string download = certificate_download(2);
  SimTester tester(folder, {.send = download, .baud = 0});
  TmuxRun run(folder, "", "setsid -w ./pat-downloader");
  answer_up_to_capture(run, "3", "2", "shop", "2");
  run.key("Enter");
  ASSERT_TRUE(run.wait_row(25, "Press any key to continue", 30)) << run.screen_text();
  EXPECT_EQ(run.row(1), " Finished!");
  EXPECT_EQ(folder.read("shop.txt"), download.substr(0, download.size() - 2));
  run.key("Enter");
  EXPECT_EQ(run.wait_exit(), 0) << run.screen_text();
  expect_terminal_restored(run);
}

// Gone, or ended and not yet reaped.
bool process_ended(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t state = line.rfind(')');
  return state != std::string::npos && line.compare(state, 3, ") Z") == 0;
}

// No SIGHUP comes to a program that does not control the terminal: it
// learns of the closing from its reads.
TEST(WithoutAControllingTerminal, TheTerminalClosingEndsTheRun) {
  RunFolder folder;
  TmuxRun run(folder, "", "setsid -w ./pat-downloader");
  ASSERT_TRUE(run.wait_row(2, " Enter COM port number #")) << run.screen_text();
  const int pid = run.program_pid();
  ASSERT_GT(pid, 0);
  run.close_terminal();
  for (int i = 0; i < 200 && !process_ended(pid); ++i) usleep(50000);
  EXPECT_TRUE(process_ended(pid));
}

struct RefusedCase {
  const char* name;
  std::string environment;  // as env takes it
  std::string line;         // on standard error
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RefusedTerminalType : public ::testing::TestWithParam<RefusedCase> {};

// Refused at once, before any screen and with no file touched, where curses
// would run unseen.
TEST_P(RefusedTerminalType, OneLineAndStatusOne) {
  const RefusedCase& c = GetParam();
  RunFolder folder;
  folder.write("shop.txt", "kept\r\n");
  const std::vector<std::string> before = folder.entries();
  TmuxRun run(folder, "2>.err", "env " + c.environment + " ./pat-downloader");
  EXPECT_EQ(run.wait_exit(), 1) << run.screen_text();
  EXPECT_EQ(folder.read(".err"), c.line);
  EXPECT_EQ(run.row(1), "");
  EXPECT_EQ(folder.entries(), before);
  EXPECT_EQ(folder.read("shop.txt"), "kept\r\n");
  expect_terminal_restored(run);
}

INSTANTIATE_TEST_SUITE_P(
    Types, RefusedTerminalType,
    ::testing::Values(RefusedCase{"Dumb", "TERM=dumb",
                                  "pat-downloader: the terminal type 'dumb' cannot place the cursor\n"},
                      RefusedCase{"Unknown", "TERM=no-such-terminal",
                                  "pat-downloader: the terminal type 'no-such-terminal' is unknown\n"},
                      RefusedCase{"None", "-u TERM", "pat-downloader: no terminal type (TERM is not set)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Started in a session of its own, its input and output no terminal: one
// line that says what was tried, status 1, and no file touched, before any
// screen.
TEST(NoTerminal, OneLineThatSaysWhatWasTriedAndStatusOne) {
  const std::string tried =
      "pat-downloader: no terminal to run in: no controlling terminal, standard input and output are "
      "not terminals, and ";
  struct Case {
    const char* name;
    std::string display;  // "DISPLAY" alone: none
    std::string window;
  };
  const std::vector<Case> cases = {
#ifdef PAT_HAVE_WINDOW
      {"no display", "DISPLAY", "no display"},
      {"a display that does not answer", "DISPLAY=:987",
       "no window on display :987 (no display that shows OpenGL)"},
#else
      {"no display", "DISPLAY", "this build opens no window"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunFolder folder;
    folder.write("shop.txt", "kept\r\n");
    const std::vector<std::string> before = folder.entries();
    // A terminal type with which curses would draw on any output.
    ChangedEnvironment environment({c.display, "TERM=xterm-256color"});
    for (const char* args : {"", "/v"}) {
      SCOPED_TRACE(args);
      std::vector<std::string> argv = {folder.file("pat-downloader")};
      if (*args != '\0') argv.emplace_back(args);
      const DetachedRun run = run_detached(argv, environment.get());
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, tried + c.window + "\n");
      EXPECT_EQ(folder.entries(), before);
      EXPECT_EQ(folder.read("shop.txt"), "kept\r\n");
    }
  }
}

}  // namespace
}  // namespace pat::test
