// A port that another program has open without a lock is not shared.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e_dialogue.h"
#include "tests/e2e_support.h"
#include "tests/support/plain_reader.h"

namespace pat::test {
namespace {

TEST(PortSharing, PortReadByAnotherProgramIsNotAnswering) {
  RunFolder folder;
  SimTester tester(folder, {.send = certificate_download(3), .baud = 19200});
  // The folder's com3 is a link to the simulated tester's line, and the reader opens that line
  // itself, as another program would.
  const std::string line = std::filesystem::read_symlink(folder.file("com3")).string();
  PlainReader reader(line);
  ASSERT_TRUE(reader.opened()) << line;

  // The reader already holds the line when the run starts, so the program meets a port in use
  // rather than a free one.
  TmuxRun run(folder);
  answer_up_to_capture(run, "3", "2", "shop", "2");
  run.key("Enter");
  ASSERT_TRUE(run.wait_row(1, " FATAL PROGRAMME ERROR!!")) << run.screen_text();
  EXPECT_EQ(run.row(3), " COM PORT 3 NOT ANSWERING");
  EXPECT_EQ(run.row(4), " Error: 68");
  EXPECT_EQ(run.row(7), " Version : 0.12 - 16-11-2019");
  // A refused port leaves no output file behind.
  EXPECT_FALSE(folder.exists("shop.txt"));
  run.key("Enter");
  EXPECT_EQ(run.wait_exit(), 0);
}

}  // namespace
}  // namespace pat::test
