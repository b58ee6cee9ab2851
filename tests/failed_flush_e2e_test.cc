// A flush of the folder that fails right after the conversion moves the
// download to its copy, or right after it deletes the copy, as a stick
// pulled during "Converting file format" makes it fail: the error screen
// names a file that holds the whole download, or none once the converted
// file holds it. Whole runs in tmux with the simulated tester; the flush
// fails through tests/preload/fail_folder_flush.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "tests/e2e_dialogue.h"
#include "tests/e2e_support.h"
#include "tests/support/exfat_mount.h"

namespace pat::test {
namespace {

const char* const version_line = " Version : 0.12 - 16-11-2019";

std::string up_to_closing_text(const std::string& sent) {
  return sent.substr(0, sent.find("end of data") + 11);
}

// Ten lines of a summary download: the report holds lines 4, 7 and 10.
std::string summary_download() {
  std::string s;
  for (int i = 1; i <= 10; ++i) s += "SUMMARY LINE " + std::to_string(i) + "\r\n";
  return s + "end of data\r\n";
}

const std::string summary_report =
    "Appliance ID     Date      Site             Location         User         Result\r\n"
    "------------     ----      ----             --------         ----         ------\r\n"
    "SUMMARY LINE 4\r\nSUMMARY LINE 7\r\nSUMMARY LINE 10\r\n";

struct FlushCase {
  const char* name;
  bool summary;      // the summary-based report, else a CSV file
  bool after_move;   // the flush after the move fails, else the one after the delete
  bool on_stick = false;
};

void PrintTo(const FlushCase& c, std::ostream* out) { *out << c.name; }

class FailedFolderFlush : public ::testing::TestWithParam<FlushCase> {};

TEST_P(FailedFolderFlush, TheScreenNamesAFileThatHoldsTheDownload) {
  const FlushCase& c = GetParam();
  std::unique_ptr<ExfatMount> stick;
  if (c.on_stick) {
    stick = std::make_unique<ExfatMount>();
    if (!stick->unavailable().empty()) GTEST_SKIP() << stick->unavailable();
  }
  RunFolder folder;
  const auto path = [&](const std::string& name) {
    return c.on_stick ? stick->file(name) : folder.file(name);
  };
  const std::string typed = c.on_stick ? stick->path() + "/shop" : "shop";
  const std::string output = c.summary ? "shop.txt" : "shop.csv";
  const std::string copy = c.summary ? "shop.xtx" : "shop.tmp";
  if (c.summary) folder.write("quelmarint.cfg", "ReportFormat=1\r\n");
  const std::string sent = c.summary ? summary_download() : certificate_download(3);
  SimTester tester(folder, {.send = sent, .baud = 0});
  const std::string failing = std::string(c.after_move ? "rename " : "delete ") + copy;
  TmuxRun run(folder, "",
              "LD_PRELOAD=" + binary_dir() + "/fail_folder_flush.so PAT_FAIL_FOLDER_FLUSH='" +
                  failing + "' ./pat-downloader");
  answer_up_to_capture(run, "3", "2", typed, c.summary ? "7" : "5");
  run.key("Enter");
  ASSERT_TRUE(run.wait_row(1, " FATAL PROGRAMME ERROR!!", 30)) << run.screen_text();
  ASSERT_TRUE(run.wait_row(25, "Press any key to continue")) << run.screen_text();
  EXPECT_EQ(run.row(2), " Error: 75");
  if (c.after_move) {
    const std::string at = c.on_stick ? stick->path() + "/" + copy : copy;
    EXPECT_EQ(run.row(3), " The download is kept in '" + at + "'");
    EXPECT_EQ(run.row(6), version_line);
  } else {
    EXPECT_EQ(run.row(3), "");
    EXPECT_EQ(run.row(5), version_line);
  }
  run.key("Enter");
  EXPECT_EQ(run.wait_exit(), 0);

  if (c.after_move) {
    EXPECT_EQ(read_bytes(path(copy)), up_to_closing_text(sent));
    EXPECT_FALSE(path_exists(path(output)));
    return;
  }
  EXPECT_FALSE(path_exists(path(copy)));
  const std::string converted = read_bytes(path(output));
  if (c.summary) {
    EXPECT_EQ(converted, summary_report);
  } else {
    EXPECT_EQ(std::count(converted.begin(), converted.end(), '\n'), 4) << converted;
    EXPECT_NE(converted.find("A0003"), std::string::npos) << converted;
  }
}

INSTANTIATE_TEST_SUITE_P(
    AroundTheConversion, FailedFolderFlush,
    ::testing::Values(FlushCase{"CsvAfterTheMove", false, true},
                      FlushCase{"CsvAfterTheDelete", false, false},
                      FlushCase{"SummaryReportAfterTheMove", true, true},
                      FlushCase{"SummaryReportAfterTheDelete", true, false},
                      // exfat-fuse has no no-replace rename nor hard links:
                      // the move is a plain rename.
                      FlushCase{"CsvOnAnExfatStickAfterTheMove", false, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pat::test
