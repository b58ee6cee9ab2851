// Where the download lies when a conversion fails at a step that can fail:
// download_at names a file that holds all of it, or is empty once the
// converted file does. Each flush to the medium fails in turn, on each way
// that the file layer moves a file to the copy's name.

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "downloader/convert/convert_capture.h"
#include "downloader/convert/summary_report.h"
#include "downloader/files/medium_sync.h"
#include "downloader/files/name_calls.h"
#include "downloader/run_error.h"
#include "tests/support/conversion_helpers.h"
#include "tests/support/file_bytes.h"

namespace pat::test {
namespace {

// Flushes counted from 1; the one numbered fail_at fails.
int flushes = 0;
int fail_at = 0;
int counted_flush(int) { return ++flushes == fail_at ? EIO : 0; }

// Stand-ins for the calls that a file system lacks, and for an unlink of
// the old name that fails after the link made the new one.
int no_noreplace_rename(const char*, const char*) {
  errno = EINVAL;
  return -1;
}
int no_hard_links(const char*, const char*) {
  errno = EPERM;
  return -1;
}
bool old_name(const char* path) {
  const std::string_view p(path);
  return p.ends_with(".csv") || p.ends_with(".txt");
}
int old_name_refused(const char* path) {
  if (!old_name(path)) return ::unlink(path);
  errno = EACCES;
  return -1;
}
// Done, but reported as not done: a retried unlink over a network.
int old_name_answer_lost(const char* path) {
  const int done = ::unlink(path);
  if (done != 0 || !old_name(path)) return done;
  errno = ENOENT;
  return -1;
}

struct Medium {
  const char* label;
  NameCalls calls;
};
const Medium media[] = {
    {"a rename that refuses to replace", {}},
    {"a share: hard links only", {no_noreplace_rename, nullptr, nullptr}},
    {"exFAT through FUSE: neither", {no_noreplace_rename, no_hard_links, nullptr}},
};

struct Conversion {
  const char* label;
  std::string name;
  std::string copy;
  bool summary;
  std::string capture;  // converted whole
  // Where the download lies after each flush fails, in the order they come.
  std::vector<std::string> download_at;
};
const Conversion conversions[] = {
    {"CSV file",
     "shop.csv",
     "shop.tmp",
     false,
     "=====\r\nAPPLIANCE: A1\r\nSITE: NORTH\r\nSIGNATURE:\r\n"
     "=====\r\nAPPLIANCE: A2\r\nSITE: NORTH\r\nSIGNATURE:\r\nend of data\r\n",
     {
         "shop.csv",  // the folder, once a leftover copy is removed
         "shop.tmp",  // the folder, once the capture is moved
         "shop.tmp",  // the converted file
         "shop.tmp",  // its folder, which now names it
         "shop.tmp",  // the converted file as it is closed
         "",          // the folder, once the copy is deleted
     }},
    {"summary-based report",
     "sum.txt",
     "sum.xtx",
     true,
     "SUMMARY\r\nID    RESULT\r\n----\r\nA1    PASS\r\nx\r\ny\r\nA2    PASS\r\nend of data\r\n",
     {
         "sum.txt",  // the folder, once a leftover copy is removed
         "sum.xtx",  // the folder, once the capture is moved
         "sum.xtx",  // the report as it is closed
         "sum.xtx",  // its folder, which now names it
         "",         // the folder, once the copy is deleted
     }},
};

bool fixed_time(std::tm& t) {
  t = std::tm{};
  return true;
}

// What a conversion of the capture left: its error (0 for none), where it
// says the download is, whether the copy is there, and the converted file.
struct Outcome {
  int error = 0;
  Text download_at;
  bool copy_there = false;
  std::string converted;
};

Outcome convert(const Conversion& c, const NameCalls& calls, int failing_flush) {
  Scene scene;
  write_bytes(scene.file(c.name), c.capture);
  Outcome out;
  out.download_at = c.name;  // as the capture leaves it
  const NameCalls saved_calls = replace_name_calls(calls);
  const MediumSync saved_sync = replace_medium_sync(counted_flush);
  flushes = 0;
  fail_at = failing_flush;
  try {
    if (c.summary) {
      build_summary_report(scene.console, scene.files, {.file_name = c.name}, out.download_at);
    } else {
      const ConversionOrder order{.file_name = c.name, .writer = Writer::csv};
      const ConversionResult made =
          convert_capture(scene.console, scene.files, fixed_time, order, out.download_at);
      close_conversion(scene.files, made, out.download_at);
    }
  } catch (const RunError& e) {
    out.error = e.number;
  }
  replace_medium_sync(saved_sync);
  replace_name_calls(saved_calls);
  scene.files.close_all();
  if (!out.download_at.empty()) {
    const std::string at = scene.file(out.download_at);
    EXPECT_TRUE(path_exists(at) && read_bytes(at) == c.capture)
        << "'" << out.download_at << "' does not hold the download";
  }
  out.copy_there = path_exists(scene.file(c.copy));
  if (path_exists(scene.file(c.name))) out.converted = read_bytes(scene.file(c.name));
  return out;
}

TEST(DownloadAt, NamesAFileThatHoldsTheDownloadWhicheverFlushFails) {
  for (const Medium& medium : media) {
    for (const Conversion& c : conversions) {
      SCOPED_TRACE(std::string(c.label) + " on " + medium.label);
      const Outcome whole = convert(c, medium.calls, 0);
      ASSERT_EQ(whole.error, 0);
      EXPECT_EQ(whole.download_at, "");
      // Every flush of the conversion is in the table.
      EXPECT_EQ(flushes, static_cast<int>(c.download_at.size()));
      for (std::size_t i = 0; i < c.download_at.size(); ++i) {
        SCOPED_TRACE("flush " + std::to_string(i + 1) + " fails");
        const Outcome failed = convert(c, medium.calls, static_cast<int>(i) + 1);
        EXPECT_EQ(failed.error, err::path_file_access);
        EXPECT_EQ(failed.download_at, c.download_at[i]);
        // Once nothing names the download, the converted file holds it.
        if (failed.download_at.empty()) {
          EXPECT_FALSE(failed.copy_there);
          EXPECT_EQ(failed.converted, whole.converted);
        }
      }
    }
  }
}

// The link made the new name; the unlink of the old one failed. Both names
// hold the file then, and the move is undone, unless the old name is gone
// after all: then the move is done.
TEST(DownloadAt, AnUnlinkOfTheOldNameThatFailsAfterTheLink) {
  struct Case {
    const char* label;
    int (*unlink)(const char*);
    int error;
    bool moved;
  };
  const Case cases[] = {
      {"refused: the old name stays, the new one goes", old_name_refused, err::path_file_access,
       false},
      {"done, its answer lost", old_name_answer_lost, 0, true},
  };
  for (const Case& u : cases) {
    for (const Conversion& c : conversions) {
      SCOPED_TRACE(std::string(c.label) + ", unlink " + u.label);
      const Outcome out = convert(c, {no_noreplace_rename, nullptr, u.unlink}, 0);
      EXPECT_EQ(out.error, u.error);
      EXPECT_EQ(out.download_at, u.moved ? "" : c.name);
      EXPECT_EQ(out.copy_there, false);
    }
  }
}

}  // namespace
}  // namespace pat::test
