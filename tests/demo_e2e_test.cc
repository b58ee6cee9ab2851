// The demo a newcomer starts with `make demo`: a whole download from the
// simulated tester, after which the folder stays with what the program made
// and no tester is left running.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e_dialogue.h"
#include "tests/e2e_support.h"
#include "tests/support/changed_environment.h"
#include "tests/support/make_run.h"

namespace pat::test {
namespace {

namespace fs = std::filesystem;

// Processes whose command line names `text`.
int processes_naming(const std::string& text) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
    const std::string line((std::istreambuf_iterator<char>(cmdline)), {});
    if (line.find(text) != std::string::npos) ++count;
  }
  return count;
}

TEST(Demo, KeepsItsFilesAndSaysWhere) {
  RunFolder scratch;  // the demo makes its folder in here
  const std::string build = binary_dir() + "/..";
  TmuxRun run(scratch, "",
              "TMPDIR=" + scratch.path() + " " + std::string(PAT_SOURCE_DIR) + "/tools/demo " + build);
  ASSERT_TRUE(run.wait_contains("Press Enter to start.", 20)) << run.screen_text();
  run.key("Enter");
  answer_up_to_capture(run, "3", "2", "shop", "5");
  run.key("Enter");
  ASSERT_TRUE(run.wait_row(2, " Finished", 30)) << run.screen_text();
  run.key("Enter");
  ASSERT_TRUE(run.wait_contains("Run the demo again with: make demo", 20)) << run.screen_text();

  std::vector<fs::path> made;
  for (const auto& e : fs::directory_iterator(scratch.path()))
    if (e.path().filename().string().rfind("pat-demo-", 0) == 0) made.push_back(e.path());
  ASSERT_EQ(made.size(), 1u);
  const std::string folder = made.front().string();
  EXPECT_NE(run.screen_text().find("The files stay in " + folder + "."), std::string::npos)
      << run.screen_text();
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"shop.csv"});
  EXPECT_GT(fs::file_size(folder + "/shop.csv"), 0u);
  EXPECT_EQ(processes_naming(folder), 0);
  EXPECT_EQ(run.wait_exit(), 0);
}

// A tester that ends before it is ready, here for want of its sample: the
// demo stops at once with the tester's message, and leaves nothing behind.
TEST(Demo, StopsWithTheTestersMessageWhenTheTesterEndsEarly) {
  RunFolder scratch;
  // The demo alone, without the sample it gives the tester to send.
  fs::create_directory(scratch.file("tools"));
  const std::string demo = scratch.file("tools/demo");
  fs::copy_file(std::string(PAT_SOURCE_DIR) + "/tools/demo", demo);
  fs::permissions(demo, fs::perms::owner_all);
  const std::string build = binary_dir() + "/..";
  TmuxRun run(scratch, "", "TMPDIR=" + scratch.path() + " " + demo + " " + build);
  EXPECT_EQ(run.wait_exit(), 1) << run.screen_text();
  const std::string screen = run.screen_text();
  EXPECT_NE(screen.find("The simulated tester stopped before it was ready (status 1):"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("sim_tester: cannot read " + scratch.path() +
                        "/tools/sample-download.txt: No such file or directory"),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("Press Enter to start."), std::string::npos) << screen;
  for (const auto& e : fs::directory_iterator(scratch.path()))
    EXPECT_NE(e.path().filename().string().rfind("pat-demo-", 0), 0u) << e.path();
}

// Started from a script or an editor, with no terminal to answer in: one
// line that says so, before anything is built, and no folder left. make adds
// its own line and its own status 2 to the demo's 1.
TEST(Demo, WithoutATerminalSaysSoAndMakesNothing) {
  RunFolder scratch;
  const std::string build = scratch.file("build");
  const std::string said = "make demo needs a terminal: start it from one.\n";
  const DetachedRun demo =
      run_make(PAT_SOURCE_DIR, {"demo", "BUILD=" + build}, {"TMPDIR=" + scratch.path()});
  EXPECT_EQ(demo.status, 2);
  EXPECT_EQ(demo.out, "");
  EXPECT_EQ(demo.err.rfind(said + "make: *** [Makefile:", 0), 0u) << demo.err;
  EXPECT_EQ(std::count(demo.err.begin(), demo.err.end(), '\n'), 2) << demo.err;
  ChangedEnvironment environment({"TMPDIR=" + scratch.path()});
  const DetachedRun script =
      run_detached({std::string(PAT_SOURCE_DIR) + "/tools/demo", binary_dir() + "/.."}, environment.get());
  EXPECT_EQ(script.status, 1);
  EXPECT_EQ(script.err, said);
  EXPECT_EQ(scratch.entries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace pat::test
