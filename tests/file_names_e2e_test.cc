// A typed name's folders keep their dots: the format's extension and the
// conversion's temporary copy go on the file's own name. Whole runs in tmux
// with the simulated tester.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e_dialogue.h"
#include "tests/e2e_support.h"

namespace pat::test {
namespace {

TEST(FileNames, AFolderWithADotKeepsItsName) {
  struct Case {
    std::string typed;
    std::string folder;    // made before the run; empty for none
    std::string leftover;  // a download an earlier run kept under the copy's name
    std::string foreign;   // a file of the user's where a folder's dot put the copy
    std::string saved;     // the CSV file
    std::string misplaced; // where a folder's dot put it
  };
  const std::vector<Case> cases = {
      {"rec.d/shop", "rec.d", "rec.d/shop.tmp", "rec.tmp", "rec.d/shop.csv", "rec.csv"},
      {"john.smith/records/shop", "john.smith/records", "", "john.tmp",
       "john.smith/records/shop.csv", "john.csv"},
      {"./shop", "", "", ".tmp", "./shop.csv", ".csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    RunFolder folder;
    if (!c.folder.empty()) std::filesystem::create_directories(folder.file(c.folder));
    if (!c.leftover.empty()) folder.write(c.leftover, "kept");
    folder.write(c.foreign, "the user's notes");
    SimTester tester(folder, {.send = certificate_download(2), .baud = 0});
    TmuxRun run(folder);
    // The leftover is asked about, and answered Y.
    const std::string missing = dialogue_up_to_capture(
        run, {.name = c.typed, .format = "5", .overwrite = !c.leftover.empty()});
    ASSERT_TRUE(missing.empty()) << missing;
    run.key("Enter");
    ASSERT_TRUE(run.wait_row(2, " Finished", 30)) << run.screen_text();
    EXPECT_EQ(run.row(4), " CSV File '" + c.saved + "' created");
    EXPECT_EQ(run.row(5), "");
    run.key("Enter");
    EXPECT_EQ(run.wait_exit(), 0);
    EXPECT_FALSE(folder.exists(c.misplaced));
    EXPECT_EQ(folder.exists(c.foreign) ? folder.read(c.foreign) : "(gone)", "the user's notes");
    if (!c.leftover.empty()) {
      EXPECT_FALSE(folder.exists(c.leftover));
    }
    if (!folder.exists(c.saved)) {
      ADD_FAILURE() << "no " << c.saved;
      continue;
    }
    const std::string csv = folder.read(c.saved);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3) << csv;
  }
}

}  // namespace
}  // namespace pat::test
