// Whole downloads in one process: the scripted console, the simulated tester
// on a pseudo-terminal as the serial port.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/dialogue.h"
#include "tests/support/downloads.h"
#include "tests/support/file_bytes.h"
#include "tests/support/in_process_run.h"
#include "tests/support/sim_tester.h"

namespace pat::test {
namespace {

void answer_dialogue(ScriptedBackend& b, const std::string& name, const std::string& format) {
  script_dialogue(b, {.name = name, .format = format});
  // The capture polls the key queue while it waits for the first byte.
  b.idle_steps(100000);
}

TEST(InProcessDownload, CertificateToCsv) {
  InProcessRun run;
  const std::string download = certificate_download(2);
  // The tester links com3 into the working folder of this run.
  SimTester tester(run.folder(), {.send = download, .baud = 0});
  answer_dialogue(run.backend, "shop", "5");
  EXPECT_EQ(run.run(), 0);
  EXPECT_EQ(run.row(2), " Finished") << run.screen_text();
  EXPECT_EQ(run.row(4), " CSV File 'shop.csv' created");
  const std::string csv = read_bytes(run.file("shop.csv"));
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);
  const std::size_t second_row = csv.find('\n', csv.find('\n') + 1) + 1;
  EXPECT_EQ(csv.compare(second_row, 6, "A0002,"), 0) << csv;
  EXPECT_FALSE(path_exists(run.file("shop.tmp")));
}

TEST(InProcessDownload, CertificateKeptAsSent) {
  InProcessRun run;
  const std::string download = certificate_download(2);
  SimTester tester(run.folder(), {.send = download, .baud = 0});
  answer_dialogue(run.backend, "cert", "2");
  EXPECT_EQ(run.run(), 0);
  EXPECT_EQ(run.row(1), " Finished!") << run.screen_text();
  EXPECT_EQ(read_bytes(run.file("cert.txt")), download.substr(0, download.size() - 2));
}

// The format question takes no fraction: its point is refused, 25 is no
// format and is asked again, and the next answer decides.
TEST(InProcessDownload, FractionalFormatIsAskedAgain) {
  InProcessRun run;
  SimTester tester(run.folder(), {.send = certificate_download(2), .baud = 0});
  answer_dialogue(run.backend, "shop", "2.5\r5");
  EXPECT_EQ(run.run(), 0);
  EXPECT_EQ(run.row(4), " CSV File 'shop.csv' created") << run.screen_text();
  EXPECT_FALSE(path_exists(run.file("shop.txt")));
  EXPECT_FALSE(path_exists(run.file("shop.tmp")));
}

// Memory that runs out in the conversion ends the run in a box, which names
// the copy that holds the whole download.
TEST(InProcessDownload, OutOfMemoryBoxNamesTheKeptDownload) {
  InProcessRun run;
  const std::string download = certificate_download(2);
  SimTester tester(run.folder(), {.send = download, .baud = 0});
  answer_dialogue(run.backend, "shop", "6");
  run.program.local_time = [](std::tm&) -> bool { throw std::bad_alloc(); };
  EXPECT_EQ(run.run(), 0);
  ASSERT_EQ(run.backend.boxes.size(), 2u) << run.screen_text();
  EXPECT_EQ(run.backend.boxes[0], "Out of memory");
  EXPECT_NE(run.backend.boxes[1].find("\n The download is kept in 'shop.tmp'"), std::string::npos)
      << run.backend.boxes[1];
  EXPECT_EQ(read_bytes(run.file("shop.tmp")), download.substr(0, download.size() - 2));
}

// The minute of waiting for data, on a clock that runs 20 times fast.
TEST(InProcessDownload, NoDataInTheMinuteDeletesTheOutputFile) {
  struct Case {
    const char* name;
    std::string format;
    std::string sent;
    std::vector<std::pair<long, double>> pauses;
  };
  const std::vector<Case> cases = {
      {"nothing sent", "2", "", {}},
      {"PATS+ of line feeds only", "1", std::string(50, '\n'), {}},
      // Zeros and 255s over the first 40 seconds of the fast clock.
      {"line noise alone", "2", std::string("\0\xff\xff\0\xff", 5),
       {{1, 0.5}, {2, 0.5}, {3, 0.5}, {4, 0.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InProcessRun run;
    SimTester tester(run.folder(), {.send = c.sent, .baud = 19200, .pauses = c.pauses});
    answer_dialogue(run.backend, "shop", c.format);
    // The countdowns shown, as the capture reads the clock, and whether the
    // reading screen ever came.
    std::vector<int> countdowns;
    bool reading = false;
    const std::string waiting = " Hit ESC to quit : ";
    run.program.clock = [&, start = std::chrono::steady_clock::now()] {
      const std::string row = run.row(3);
      if (row.rfind(waiting, 0) == 0) {
        const int shown = std::stoi(row.substr(waiting.size()));
        if (countdowns.empty() || countdowns.back() != shown) countdowns.push_back(shown);
      }
      reading |= run.row(1).rfind(" Reading data", 0) == 0;
      return 20 * std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
    };
    EXPECT_EQ(run.run(), 0);
    EXPECT_FALSE(reading);
    EXPECT_EQ(run.row(1), " ERROR") << run.screen_text();
    EXPECT_EQ(run.row(2), "");
    EXPECT_EQ(run.row(3), " NO FILE RECEIVED FROM SUPERNOVA - CHECK COM PORT SETTINGS");
    EXPECT_EQ(run.row(4), "");
    EXPECT_EQ(run.row(6), " Version : 0.12 - 16-11-2019");
    EXPECT_EQ(run.row(25), "Press any key to continue");
    EXPECT_FALSE(path_exists(run.file("shop.txt")));
    // From 60 down, one a step, never below 0.
    ASSERT_GE(countdowns.size(), 2u);
    EXPECT_EQ(countdowns.front(), 60);
    EXPECT_GE(countdowns.back(), 0);
    for (std::size_t i = 1; i < countdowns.size(); ++i)
      EXPECT_EQ(countdowns[i], countdowns[i - 1] - 1) << "after " << countdowns[i - 1];
    // The tester sent all of it before the port was closed.
    EXPECT_NE(tester.finish().find("sent " + std::to_string(c.sent.size()) + " bytes"),
              std::string::npos);
  }
}

// Bytes in the file under the name; -1 for none.
long file_size(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// The tester's end of the line closed (as a pulled USB adapter leaves the
// port) once the capture has taken what was sent, or at once before any
// byte: a failed read, 75, on the error screen, with the download whole
// under the output name and named there. Before the first byte nothing is
// kept, and the output name is as it was.
TEST(InProcessDownload, APortThatGoesAwayIsAFailedRead) {
  struct Case {
    const char* name;
    std::string format;
    std::string file;
    long sent;     // bytes sent before the line goes away
    bool existed;  // an older file under the output name
  };
  const std::string download = certificate_download(3);
  const std::string last_month = "last month's download";
  const std::vector<Case> cases = {
      {"certificate, mid-download", "2", "shop.txt", 700, false},
      {"PATS+, mid-download", "1", "shop.txt", 700, false},
      {"CSV file, mid-download over an older file", "5", "shop.csv", 700, true},
      {"before the first byte", "2", "shop.txt", 0, false},
      {"before the first byte, over an older file", "5", "shop.csv", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InProcessRun run;
    if (c.existed) write_bytes(run.file(c.file), last_month);
    SimTester tester(run.folder(), {.send = download, .baud = 0, .pauses = {{c.sent, 60}}});
    script_dialogue(run.backend, {.name = "shop", .format = c.format, .overwrite = c.existed});
    run.backend.idle_steps(100000);
    // What the capture writes of what was sent.
    std::string kept = download.substr(0, static_cast<std::size_t>(c.sent));
    if (c.format == "1") {
      std::erase(kept, '\n');
      std::replace(kept.begin(), kept.end(), '\r', ',');
    }
    const std::string output = run.file(c.file);
    bool hung_up = false;
    run.program.clock = [&, start = std::chrono::steady_clock::now()] {
      if (!hung_up && (c.sent == 0 || file_size(output) == static_cast<long>(kept.size()))) {
        tester.hang_up();
        hung_up = true;
      }
      return std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
    };
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.row(1), " FATAL PROGRAMME ERROR!!") << run.screen_text();
    EXPECT_EQ(run.row(2), " Error: 75");
    int version_row = 5;
    if (c.sent > 0) {
      EXPECT_EQ(run.row(3), " The download is kept in '" + c.file + "'");
      EXPECT_EQ(read_bytes(output), kept);
      version_row = 6;
    } else {
      EXPECT_EQ(run.row(3), "");
      EXPECT_EQ(path_exists(output), c.existed);
      if (c.existed) {
        EXPECT_EQ(read_bytes(output), last_month);
      }
    }
    EXPECT_EQ(run.row(version_row), " Version : 0.12 - 16-11-2019");
    EXPECT_FALSE(path_exists(run.file("shop.tmp")));
    // The line on standard error names the port and that it went away.
    ASSERT_TRUE(run.program.cause.has_value());
    EXPECT_EQ(run.program.cause->what.rfind("port 3 (com3 -> ", 0), 0u) << run.program.cause->what;
    EXPECT_EQ(run.program.cause->detail, "the device went away");
  }
}

// While set, the files this process writes may not grow: a write fails as
// a full disk's or a read-only stick's does.
class NoFileMayGrow {
 public:
  NoFileMayGrow() {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit none = saved_;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
    saved_signal_ = ::signal(SIGXFSZ, SIG_IGN);
  }
  ~NoFileMayGrow() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, saved_signal_);
  }
  NoFileMayGrow(const NoFileMayGrow&) = delete;
  NoFileMayGrow& operator=(const NoFileMayGrow&) = delete;

 private:
  rlimit saved_{};
  sighandler_t saved_signal_;
};

// The download is named as kept only once a byte of it is on the file: a
// first write the system refuses leaves an empty file, which no screen
// calls the download.
TEST(InProcessDownload, AFirstWriteRefusedNamesNoDownload) {
  for (const char* format : {"2", "5"}) {
    SCOPED_TRACE(format);
    InProcessRun run;
    SimTester tester(run.folder(), {.send = certificate_download(1), .baud = 0});
    answer_dialogue(run.backend, "shop", format);
    {
      NoFileMayGrow limit;
      EXPECT_EQ(run.run(), 0);
    }
    EXPECT_EQ(run.row(2), " Error: 75") << run.screen_text();
    EXPECT_EQ(run.row(3), "");
    EXPECT_EQ(run.program.settings.download_at, "");
  }
}

}  // namespace
}  // namespace pat::test
