// Whole runs in one process: the cause that a run which ended on an error
// screen or the no-data screen keeps for standard error, carried from the
// failing call through the handler; and none for a run that ended well.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "downloader/run_error.h"
#include "downloader/run_frame.h"
#include "tests/support/dialogue.h"
#include "tests/support/downloads.h"
#include "tests/support/in_process_run.h"
#include "tests/support/sim_tester.h"

namespace pat::test {
namespace {

// Sets up a run: its script, and whatever must live as long as the run.
using Preparation = std::function<std::shared_ptr<void>(InProcessRun&)>;

std::shared_ptr<void> tester(InProcessRun& run, TesterOptions options) {
  return std::make_shared<SimTester>(run.folder(), options);
}

// A clock that stands at 0 when the capture starts its wait, and at
// `later` from then on.
std::function<float()> clock_jumping_to(float later) {
  return [later, calls = 0]() mutable { return calls++ == 0 ? 0.0f : later; };
}

void expect_cause(const std::optional<ErrorCause>& cause, const ErrorCause& expected) {
  ASSERT_TRUE(cause.has_value());
  // The pseudo-terminal's number and the holder's process id vary: the
  // expected text is the start.
  EXPECT_TRUE(cause->what.starts_with(expected.what)) << cause->what;
  EXPECT_EQ(cause->system_error, expected.system_error);
  EXPECT_EQ(cause->detail, expected.detail);
  EXPECT_TRUE(cause->advice.starts_with(expected.advice)) << cause->advice;
}

TEST(RunCause, ErrorAndNoDataScreensKeepTheirCause) {
  struct Case {
    const char* name;
    Preparation set_up;
    int screen_row;
    std::string screen_text;  // the screen, as ever
    ErrorCause expected;
  };
  const std::vector<Case> cases = {
      {"a folder that does not exist",
       [](InProcessRun& run) {
         script_dialogue(run.backend, {.name = "nofolder/shop", .format = "2"});
         return nullptr;
       },
       2, " Error: 76",
       {.what = "nofolder/shop.txt", .system_error = ENOENT,
        .advice = "the folder nofolder/ does not exist"}},
      {"a folder typed as the name",
       [](InProcessRun& run) {
         std::filesystem::create_directory(run.file("shop.txt"));
         script_dialogue(run.backend, {.name = "shop", .format = "2"});
         return nullptr;
       },
       4, " Error: 70", {.what = "shop.txt", .system_error = EISDIR}},
      {"a port number that names no device",
       [](InProcessRun& run) {
         script_dialogue(run.backend, {.port = "200", .name = "shop", .format = "2"});
         return nullptr;
       },
       4, " Error: 68",
       {.what = "port 200",
        .detail = "no device: ports 97 to 255 are named only by a com<N> link",
        .advice = "serial devices here: "}},
      {"a port another program holds",
       [](InProcessRun& run) {
         script_dialogue(run.backend, {.name = "shop", .format = "2"});
         return tester(run, {.hold_lock = true, .timeout = 30});
       },
       4, " Error: 68",
       {.what = "port 3 (com3 -> /dev/pts/", .system_error = EBUSY,
        .advice = "held by sim_tester (process "}},
      {"nothing in the minute",
       [](InProcessRun& run) {
         run.program.clock = clock_jumping_to(61);
         script_dialogue(run.backend, {.name = "shop", .format = "2"});
         return tester(run, {.timeout = 30});
       },
       1, " ERROR",
       {.what = "port 3 (com3 -> /dev/pts/", .detail = "nothing received in 60 seconds"}},
      {"Escape before anything came",
       [](InProcessRun& run) {
         run.program.clock = clock_jumping_to(7.5);
         script_dialogue(run.backend, {.name = "shop", .format = "2"});
         run.backend.type("\x1b");
         return tester(run, {.timeout = 30});
       },
       1, " ERROR",
       {.what = "port 3 (com3 -> /dev/pts/",
        .detail = "nothing received in 7 seconds (Escape ended the wait)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InProcessRun run;
    const std::shared_ptr<void> alive = c.set_up(run);
    run.backend.type_line("");  // the closing prompt's key
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.row(c.screen_row), c.screen_text) << run.screen_text();
    expect_cause(run.program.cause, c.expected);
  }
}

// The cause is the handled error's: an error met inside the handler (the
// delete of an output whose open failed) does not replace it.
TEST(RunCause, TheHandledErrorsCauseStays) {
  InProcessRun run;
  ASSERT_EQ(mkfifo(run.file("shop.txt").c_str(), 0644), 0);
  run.backend.answer_boxes({true});
  script_dialogue(run.backend, {.name = "shop", .format = "2", .overwrite = true});
  EXPECT_EQ(run.run(), 0);
  ASSERT_EQ(run.backend.boxes.size(), 2u);
  EXPECT_EQ(run.backend.boxes[0], "Unhandled Error #53");
  expect_cause(run.program.cause, {.what = "shop.txt", .system_error = ENXIO});
}

TEST(RunCause, AnErrorNoSystemCallExplainsIsNamedByItsNumber) {
  InProcessRun run;
  try {
    handle_run_error(run.program, RunError{err::input_past_end});
  } catch (const ProgramExit&) {
  }
  expect_cause(run.program.cause, {.what = "error 62", .detail = "input past end of file"});
}

TEST(RunCause, RunsThatEndWellKeepNone) {
  struct Case {
    const char* name;
    std::string command_line;
    Preparation set_up;
  };
  const std::vector<Case> cases = {
      {"/v", "/v", [](InProcessRun&) { return nullptr; }},
      {"/?", "/?", [](InProcessRun&) { return nullptr; }},
      {"an end request in the dialogue", "",
       [](InProcessRun& run) {
         run.backend.type("3");
         run.backend.end_request();
         return nullptr;
       }},
      {"a finished download", "",
       [](InProcessRun& run) {
         script_dialogue(run.backend, {.name = "shop", .format = "2"});
         run.backend.idle_steps(100000);
         return tester(run, {.send = certificate_download(1), .baud = 0});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InProcessRun run;
    const std::shared_ptr<void> alive = c.set_up(run);
    EXPECT_EQ(run.run(c.command_line), 0);
    EXPECT_FALSE(run.program.cause.has_value()) << run.screen_text();
  }
}

}  // namespace
}  // namespace pat::test
