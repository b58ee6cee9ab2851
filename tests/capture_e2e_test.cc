// Whole downloads of the captured formats from the simulated tester, in tmux.

#include <signal.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e_dialogue.h"
#include "tests/e2e_support.h"

namespace pat::test {
namespace {

// Row 2's text while no byte has come yet; EscapeDuringTheWait waits for it.
const char* const waiting = " Waiting for data from Supernova. This can take up to 60 seconds";
// Row 1 once bytes arrive; every test here answers port 3 except NotAnswering's port 200.
const char* const reading = " Reading data from Supernova on COM port #3";

// Enter at the START SEARCH screen begins the capture.
void start_capture(TmuxRun& run) { run.key("Enter"); }

std::string lines(int n, const std::string& end = "\r\n") {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "LINE " + std::to_string(i) + end;
  return s;
}

// With format 2 the file must equal the download less its last two bytes, the CR LF after the
// closing text.
TEST(Capture, CertificateIsKeptByteForByte) {
  RunFolder folder;
  const std::string download = certificate_download(3);
  SimTester tester(folder, {.send = download, .baud = 19200});
  TmuxRun run(folder);
  answer_up_to_capture(run, "3", "2", "shop", "2");
  start_capture(run);
  ASSERT_TRUE(run.wait_row(1, " Finished!", 20)) << run.screen_text();
  EXPECT_EQ(run.row(2), "");
  EXPECT_EQ(run.row(3), " File 'shop.txt' created.");
  EXPECT_EQ(run.row(4), "");
  EXPECT_NE(run.row(5), "");
  EXPECT_EQ(run.row(6), "");
  EXPECT_EQ(run.row(25), "Press any key to continue");
  // Everything up to the closing text; its CR LF is never read.
  EXPECT_EQ(folder.read("shop.txt"), download.substr(0, download.size() - 2));
  run.key("Enter");
  EXPECT_EQ(run.wait_exit(), 0);
}

TEST(Capture, ClosingTextInCapitalsEndsIt) {
  RunFolder folder;
  // The closing text matches whatever its letter case and is kept; nothing after it, neither its
  // CR LF nor "more", is written.
  SimTester tester(folder, {.send = "abc\r\nEnd Of DATA\r\nmore", .baud = 19200});
  TmuxRun run(folder);
  answer_up_to_capture(run, "3", "2", "shop", "3");
  start_capture(run);
  ASSERT_TRUE(run.wait_row(1, " Finished!", 20)) << run.screen_text();
  EXPECT_EQ(folder.read("shop.txt"), "abc\r\nEnd Of DATA");
}

TEST(Capture, PatsPlusTurnsEachLineEndIntoOneComma) {
  RunFolder folder;
  // Each CR LF becomes one comma while a lone LF is dropped, so x LF y becomes xy; no comma
  // follows the closing text.
  SimTester tester(folder, {.send = "A,1\r\nB,2\r\nx\ny\r\nend of data\r\n", .baud = 19200});
  TmuxRun run(folder);
  answer_up_to_capture(run, "3", "2", "pats", "1");
  start_capture(run);
  ASSERT_TRUE(run.wait_row(1, " Finished!", 20)) << run.screen_text();
  EXPECT_EQ(folder.read("pats.txt"), "A,1,B,2,xy,end of data");
}

// Holds a format, the bytes sent before a 3 s pause long enough to read row 3, and the record
// count row 3 must show.
struct CountCase {
  std::string format;
  std::string before;  // sent, then a pause while the count is read
  std::string expected;
};

// Prints "case" so gtest need not dump the struct's bytes.
void PrintTo(const CountCase&, std::ostream* out) { *out << "case"; }


class RecordCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(RecordCount, ShownWhileReading) {
  const CountCase& c = GetParam();
  RunFolder folder;
  // The pause sits at before.size(), right after the bytes being counted.
  SimTester tester(folder, {.send = c.before + "end of data",
                            .baud = 0,
                            .pauses = {{static_cast<long>(c.before.size()), 3.0}}});
  TmuxRun run(folder);
  answer_up_to_capture(run, "3", "2", "count", c.format);
  start_capture(run);
  ASSERT_TRUE(run.wait_row(1, reading, 20)) << run.screen_text();
  EXPECT_TRUE(run.wait_row(3, " Writing record #" + c.expected, 2)) << run.screen_text();
  EXPECT_EQ(run.row(2), " Writing data to 'count.txt'");
  ASSERT_TRUE(run.wait_row(1, " Finished!", 20)) << run.screen_text();
}

// Pins where each count steps: format 3 shows 0 after three lines, 1 from four to six, 2 at seven;
// format 1 shows 1 at 14 commas and 2 at 28; format 2 shows 0 after +++ and 1 after a+b+c+d+.
INSTANTIATE_TEST_SUITE_P(
    Rules, RecordCount,
    ::testing::Values(CountCase{"3", lines(3), " 0"}, CountCase{"3", lines(4), " 1"},
                      CountCase{"3", lines(6), " 1"}, CountCase{"3", lines(7), " 2"},
                      CountCase{"1", std::string(13, ','), " 0"},
                      CountCase{"1", std::string(14, ','), " 1"},
                      CountCase{"1", std::string(28, ','), " 2"},
                      CountCase{"2", "+++", " 0"}, CountCase{"2", "a+b+c+d+", " 1"}),
    [](const auto& info) {
      // lines(3) in format 3 gives the name Format3After24Bytes.
      return "Format" + info.param.format + "After" + std::to_string(info.param.before.size()) +
             "Bytes";
    });

// The minute of waiting with no data is tested on a fast clock, in process
// and in the capture's rules.

TEST(Capture, EscapeDuringTheWaitEndsItAtOnce) {
  RunFolder folder;
  // This older file must survive a capture that ends in error.
  folder.write("shop.txt", "an older download");
  // Empty options: the tester sends nothing, so the capture stays waiting.
  SimTester tester(folder, {});
  TmuxRun run(folder);
  // Prompts are answered one at a time down to START SEARCH, with y at the (Y/N) question.
  ASSERT_TRUE(run.wait_row(2, " Enter COM port number #"));
  run.type_line("3");
  ASSERT_TRUE(run.wait_row(9, " ?"));
  run.type_line("2");
  ASSERT_TRUE(run.wait_row(15, " ?"));
  run.type_line("shop");
  ASSERT_TRUE(run.wait_row(12, " Select"));
  run.type_line("2");
  ASSERT_TRUE(run.wait_contains("(Y/N) ?"));
  run.type_line("y");
  ASSERT_TRUE(run.wait_contains("Press ENTER to continue"));
  run.key("Enter");
  ASSERT_TRUE(run.wait_contains("START SEARCH"));
  start_capture(run);
  ASSERT_TRUE(run.wait_row(2, waiting)) << run.screen_text();
  run.key("Escape");
  // Escape ends the wait with ERROR within 3 s instead of the minute.
  ASSERT_TRUE(run.wait_row(1, " ERROR", 3)) << run.screen_text();
  // Nothing came to replace it: the existing file stays as it was.
  EXPECT_EQ(folder.read("shop.txt"), "an older download");
}

TEST(Capture, EscapeAfterTheFirstByteDoesNothing) {
  RunFolder folder;
  // A 3 s pause after "abc" lands the Escape during reading; the whole text must still be written.
  SimTester tester(folder, {.send = "abc+def\r\nend of data", .baud = 0, .pauses = {{3, 3.0}}});
  TmuxRun run(folder);
  answer_up_to_capture(run, "3", "2", "shop", "2");
  start_capture(run);
  ASSERT_TRUE(run.wait_row(1, reading, 20)) << run.screen_text();
  run.key("Escape");
  ASSERT_TRUE(run.wait_row(1, " Finished!", 20)) << run.screen_text();
  EXPECT_EQ(folder.read("shop.txt"), "abc+def\r\nend of data");
}

struct SilenceCase {
  const char* name;
  double pause;  // seconds after the first 12 bytes
  std::string kept;
};

void PrintTo(const SilenceCase& c, std::ostream* out) { *out << c.name; }

// The program's own clock is real: these runs wait the silence out.
class Silence : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(Silence, FiveSecondsAfterTheLastByteEndTheCapture) {
  const SilenceCase& c = GetParam();
  RunFolder folder;
  // "first part\r\n" is exactly 12 bytes, so the pause falls between the two lines.
  SimTester tester(folder, {.send = "first part\r\nsecond part\r\nend of data",
                            .baud = 0,
                            .pauses = {{12, c.pause}}});
  TmuxRun run(folder);
  answer_up_to_capture(run, "3", "2", "shop", "2");
  start_capture(run);
  // 30 s leaves room for the 6.5 s pause plus five seconds of silence on a real clock.
  ASSERT_TRUE(run.wait_row(1, " Finished!", 30)) << run.screen_text();
  EXPECT_EQ(folder.read("shop.txt"), c.kept);
}

// Four seconds of quiet lets the capture run to the end; 6.5 s passes the five-second limit and
// only the first line is kept.
INSTANTIATE_TEST_SUITE_P(
    Pauses, Silence,
    ::testing::Values(SilenceCase{"FourSecondsGoOn", 4.0,
                                  "first part\r\nsecond part\r\nend of data"},
                      SilenceCase{"SixSecondsEnd", 6.5, "first part\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct NotAnsweringCase {
  const char* name;
  std::string port;
  bool held_by_another_program;
};

void PrintTo(const NotAnsweringCase& c, std::ostream* out) { *out << c.name; }

class NotAnswering : public ::testing::TestWithParam<NotAnsweringCase> {};

TEST_P(NotAnswering, ShowsThePortLinesAndDeletesTheOutputFile) {
  const NotAnsweringCase& c = GetParam();
  RunFolder folder;
  std::unique_ptr<SimTester> holder;
  if (c.held_by_another_program) {
    // The tester holds port 3's lock, so the open is refused; port 200 has no device. Both must
    // show error 68.
    holder = std::make_unique<SimTester>(folder, TesterOptions{.port = 3, .hold_lock = true});
  }
  TmuxRun run(folder);
  answer_up_to_capture(run, c.port, "2", "shop", "2");
  start_capture(run);
  ASSERT_TRUE(run.wait_row(1, " FATAL PROGRAMME ERROR!!")) << run.screen_text();
  EXPECT_EQ(run.row(3), " COM PORT " + c.port + " NOT ANSWERING");
  EXPECT_EQ(run.row(4), " Error: 68");
  EXPECT_EQ(run.row(7), " Version : 0.12 - 16-11-2019");
  // Unlike a port that goes away mid-capture, a port that never answers leaves no output file.
  EXPECT_FALSE(folder.exists("shop.txt"));
  run.key("Enter");
  EXPECT_EQ(run.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ports, NotAnswering,
                         ::testing::Values(NotAnsweringCase{"NoDevice", "200", false},
                                           NotAnsweringCase{"HeldByAnotherProgram", "3", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The tester's end of the line closed 1.5 s into a 9600-baud download, as
// a pulled USB adapter leaves the port, once the program has taken what came
// (bytes still in the line when it goes are lost to any reader): a failed
// read, with the download whole under the output name and named there, for
// a format kept as captured and one converted later. The runs go side by
// side.
TEST(Capture, APortThatGoesAwayIsError75AndTheFileKeepsEveryByte) {
  struct Side {
    std::string format;
    std::string file;
    RunFolder folder;
    std::unique_ptr<SimTester> tester;
    std::unique_ptr<TmuxRun> run;
  };
  const std::string download = certificate_download(12);
  // At 9600 baud and 10 bits a byte (start, 8 data, stop) the line carries 960 bytes a second, so
  // 1.5 s is 1440 bytes; then a 60 s pause.
  const std::size_t sent = 1440;  // 1.5 s at 9600 baud
  std::vector<std::unique_ptr<Side>> sides;
  for (const auto& [format, file] : {std::pair{"2", "shop.txt"}, std::pair{"5", "shop.csv"}}) {
    auto side = std::make_unique<Side>();
    side->format = format;
    side->file = file;
    side->tester = std::make_unique<SimTester>(
        side->folder,
        TesterOptions{.send = download, .baud = 9600, .pauses = {{static_cast<long>(sent), 60}}});
    // stderr goes to .stderr, so the line written after the terminal is given back can be checked.
    side->run = std::make_unique<TmuxRun>(side->folder, "", "./pat-downloader 2>.stderr");
    answer_up_to_capture(*side->run, "3", "1", "shop", format);
    sides.push_back(std::move(side));
  }
  // Both captures start before either hang-up, so the runs overlap.
  for (auto& side : sides) start_capture(*side->run);
  for (auto& side : sides) {
    SCOPED_TRACE(side->format);
    const std::string path = side->folder.file(side->file);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Hangs up once the file holds every sent byte, or after 20 s, so none are left in the line to
    // be lost.
    while (!(path_exists(path) && read_bytes(path).size() >= sent) &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    side->tester->hang_up();
  }
  for (auto& side : sides) {
    SCOPED_TRACE(side->format);
    TmuxRun& run = *side->run;
    ASSERT_TRUE(run.wait_row(1, " FATAL PROGRAMME ERROR!!", 10)) << run.screen_text();
    ASSERT_TRUE(run.wait_row(25, "Press any key to continue")) << run.screen_text();
    EXPECT_EQ(run.row(2), " Error: 75");
    EXPECT_EQ(run.row(3), " The download is kept in '" + side->file + "'");
    EXPECT_EQ(run.row(4), "");
    EXPECT_EQ(run.row(6), " Version : 0.12 - 16-11-2019");
    // Exactly the 1440 bytes sent, for format 2 and format 5 alike.
    EXPECT_EQ(side->folder.read(side->file), download.substr(0, sent));
    EXPECT_EQ(side->folder.entries(), std::vector<std::string>{side->file});
    run.key("Enter");
    EXPECT_EQ(run.wait_exit(), 0);
    // Once the terminal is given back: the port, its device, and that it went away.
    const std::string written = side->folder.read(".stderr");
    // The pts number varies, and errno text after the cause may or may not be present.
    EXPECT_TRUE(std::regex_match(
        written, std::regex("pat-downloader: port 3 \\(com3 -> /dev/pts/[0-9]+\\): "
                            "the device went away(: .*)?\n")))
        << written;
  }
}

TEST(Capture, KilledMidCaptureKeepsEveryByteTaken) {
  RunFolder folder;
  const std::string first = certificate_blocks(20);
  // A 30 s pause after the first 20 blocks keeps the program reading when it is killed.
  SimTester tester(folder, {.send = first + certificate_download(5),
                            .baud = 0,
                            .pauses = {{static_cast<long>(first.size()), 30.0}}});
  TmuxRun run(folder);
  answer_up_to_capture(run, "3", "2", "shop", "2");
  start_capture(run);
  ASSERT_TRUE(run.wait_row(1, reading, 20)) << run.screen_text();
  // Let the program take what was sent before the pause, then kill it.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_TRUE(run.signal_program(SIGKILL));
  run.wait_exit();
  // SIGKILL allows no cleanup, so every byte taken must already be in the file.
  EXPECT_EQ(folder.read("shop.txt"), first);
}

}  // namespace
}  // namespace pat::test
