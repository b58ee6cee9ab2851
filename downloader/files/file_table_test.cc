/*
 * Exercises the file table against real files in a scratch folder, each test building its own
 * FileTable so that its destructor's closes are tested too. Line reading is checked over every
 * line-end form, byte 26 and the 64 KiB block boundary, and the reader that takes lines from the
 * buffer is held to the same results. Opening is checked across the three modes: emptying at open
 * or at the first byte, flock locks between two tables standing for two runs, and failed opens
 * that must leave the folder unchanged. Buffered output, its flushes, medium syncs and record
 * reads from random files follow.
 */
#include "downloader/files/file_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "downloader/files/line_reader.h"
#include "downloader/files/medium_sync.h"
#include "downloader/run_error.h"
#include "tests/support/file_bytes.h"
#include "tests/support/held_file.h"
#include "tests/support/run_errors.h"
#include "tests/support/scratch_folder.h"

namespace pat {
namespace {

using test::HeldFile;
using test::read_bytes;
using test::WorkingFolder;
using test::write_bytes;

using test::error_of;

// Every name in the working folder, so a test can compare the folder before and after a call and
// see that nothing was made or removed.
std::set<std::string> folder_entries() {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("."))
    names.insert(e.path().filename().string());
  return names;
}

// The single byte 26, which the reader treats as the end of the file; it is never taken, so a
// file's position stops in front of it.
const std::string eof26(1, '\x1a');
// Sentinel for LineCase::final_position meaning the reads end after every byte of the file.
constexpr std::uint64_t whole_file = ~std::uint64_t{0};

// One file content, the lines it must read as, and the position where reading stops.
struct LineCase {
  std::string label;
  std::string bytes;
  std::vector<std::string> lines;
  // Left at whole_file, the expected position is bytes.size(); cases with byte 26 give the offset
  // of that byte instead.
  std::uint64_t final_position = whole_file;  // where the reads stop
};

std::vector<LineCase> line_cases() {
  // All 253 byte values other than 10, 13 and 26 (the line ends and the end mark), so one line
  // shows that no other byte ends or changes a line.
  std::string every_kept_byte;
  for (int b = 0; b < 256; ++b)
    if (b != 10 && b != 13 && b != 26) every_kept_byte += static_cast<char>(b);
  // A line of block + 4464 bytes cannot fit in one read buffer, so it must be joined across
  // blocks; block bytes followed by 26 puts the end mark first in the second block.
  const std::size_t block = file_block_size;

  std::vector<LineCase> cases = {
      {"cr lf", "a\r\nb", {"a", "b"}},
      {"lf cr", "a\n\rb", {"a", "b"}},
      {"cr cr is two ends", "a\r\rb", {"a", "", "b"}},
      {"lf lf is two ends", "a\n\nb", {"a", "", "b"}},
      {"cr lf at the end gives no empty line", "a\r\n", {"a"}},
      {"cr at the end", "a\r", {"a"}},
      {"no line end", "a", {"a"}},
      {"26 ends the file and is never taken", "ab" + eof26 + "cd", {"ab"}, 2},
      {"26 after a line end", "a\r\n" + eof26 + "zz", {"a"}, 3},
      {"26 first reads as empty", eof26 + "abc", {}, 0},
      {"empty file", "", {}},
      {"byte 0 kept", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
      {"every other byte value kept", every_kept_byte + "\r\n", {every_kept_byte}},
      {"5000-byte line", std::string(5000, 'x') + "\r\ny", {std::string(5000, 'x'), "y"}},
      {"line across the block boundary", std::string(block + 4464, 'x') + "\r\n",
       {std::string(block + 4464, 'x')}},
      {"26 first in the second block", std::string(block, 'x') + eof26 + "cd",
       {std::string(block, 'x')}, block},
      {"many blocks of short lines", "", {}},
  };
  for (int i = 0; i < 30000; ++i) {
    cases.back().bytes += "line " + std::to_string(i) + "\r\n";
    cases.back().lines.push_back("line " + std::to_string(i));
  }
  // Lines of every length around the splitter's 16-byte steps, each line end
  // after each length, high bytes among the kept ones.
  for (const std::string ender : {"\r", "\n", "\r\n", "\n\r"}) {
    // One case for each of the four line ends, labelled by its length (1 or 2) and its first byte.
    LineCase c{"lengths 0 to 40, ender " + std::to_string(ender.size()) +
                   (ender[0] == '\r' ? " cr first" : " lf first"),
               "",
               {}};
    // Lengths 0 to 40 cross the splitter's 16-byte steps at 16 and 32. The line bytes alternate
    // between high bytes on even i (0x80 + i) and letters on odd i, so high bytes must not be
    // taken for line ends.
    for (std::size_t length = 0; length <= 40; ++length) {
      std::string line;
      for (std::size_t i = 0; i < length; ++i) line += static_cast<char>(i % 2 ? 'a' + i : 0x80 + i);
      c.bytes += line + ender;
      c.lines.push_back(line);
      // CR CR and LF LF hold an empty line between them.
      if (ender.size() == 1 && length % 7 == 3) {
        c.bytes += ender;
        c.lines.push_back("");
      }
    }
    cases.push_back(c);
  }
  for (std::size_t length = 11; length <= 33; length += 11) {
    // After x's and CR LF, 26 stops reading with only that line; the position is length + 2
    // because the CR LF was taken and 26 was not.
    cases.push_back({"26 after " + std::to_string(length) + " bytes and cr lf",
                     std::string(length, 'x') + "\r\n" + eof26 + "zz",
                     {std::string(length, 'x')}, length + 2});
    // 26 in mid-line ends that line without a line end; "a\n" is 2 bytes, so the position is again
    // length + 2.
    cases.push_back({"26 " + std::to_string(length) + " bytes into a line",
                     "a\n" + std::string(length, 'x') + eof26 + "zz",
                     {"a", std::string(length, 'x')}, length + 2});
  }
  // A line end split by the block boundary, in every position around it.
  for (std::size_t length = block - 3; length <= block + 1; ++length) {
    // For lengths block-3 to block+1 the two-byte end lands on every side of the boundary. At
    // block-1, for example, its first byte is the last of block one and its second byte is the
    // first of block two, so the pair must still be read as one end.
    for (const std::string ender : {"\r\n", "\n\r"}) {
      cases.push_back({"split " + std::to_string(length) + (ender[0] == '\r' ? " crlf" : " lfcr"),
                       std::string(length, 'x') + ender + "b",
                       {std::string(length, 'x'), "b"}});
    }
  }
  return cases;
}

// Drives each case through end_of_file and line_input_file as a program would, then checks the
// error past the end and the final position.
TEST(LineInputFile, ReadsEveryLineAndStopsAtTheEnd) {
  for (const LineCase& c : line_cases()) {
    SCOPED_TRACE(c.label);
    WorkingFolder dir;
    write_bytes("in", c.bytes);
    FileTable files;
    files.open_file("in", mode_input, 1);

    std::vector<std::string> got;
    // The size guard stops the loop one line past what is expected, so a reader that never reaches
    // its end fails the test instead of hanging it.
    while (!files.end_of_file(1) && got.size() <= c.lines.size()) {
      // Starting from "old" shows that each read replaces the target instead of appending to it.
      Text line = "old";
      files.line_input_file(1, line);
      got.push_back(line);
    }
    EXPECT_EQ(got, c.lines);
    EXPECT_TRUE(files.end_of_file(1));

    Text target = "old";
    // A read past the end raises input_past_end and also empties the target.
    EXPECT_EQ(error_of([&] { files.line_input_file(1, target); }), err::input_past_end);
    EXPECT_EQ(target, "");
    EXPECT_TRUE(files.entry(1)->at_end);
    const std::uint64_t expected_position =
        c.final_position == whole_file ? c.bytes.size() : c.final_position;
    EXPECT_EQ(files.entry(1)->position, expected_position);
  }
}

// The reader that takes lines from the buffer agrees with the table's own
// reads line by line: the same lines, the same position and end after each,
// and the same error past the end.
TEST(LineReader, ReadsAsLineInputFileDoes) {
  for (const LineCase& c : line_cases()) {
    SCOPED_TRACE(c.label);
    WorkingFolder dir;
    write_bytes("in", c.bytes);
    FileTable files;
    // Two input opens of one file are allowed, since readers share it. Number 1 feeds the reader
    // and number 2 the table's own reads, so both walk the same bytes independently.
    files.open_file("in", mode_input, 1);
    files.open_file("in", mode_input, 2);
    LineReader reader(files, 1);

    std::size_t lines = 0;
    while (!reader.at_end()) {
      ASSERT_FALSE(files.end_of_file(2));
      ASSERT_LE(++lines, c.lines.size());
      Text copy = "old";
      const std::string got(reader.next(copy));
      Text want;
      files.line_input_file(2, want);
      ASSERT_EQ(got, want) << "line " << lines;
      // The reader must keep the entry's position and at_end exactly as line_input_file does,
      // because end_of_file and later table reads rely on those fields.
      ASSERT_EQ(files.entry(1)->position, files.entry(2)->position) << "line " << lines;
      ASSERT_EQ(files.entry(1)->at_end, files.entry(2)->at_end) << "line " << lines;
    }
    EXPECT_EQ(lines, c.lines.size());
    EXPECT_TRUE(files.end_of_file(2));
    Text copy = "old";
    EXPECT_EQ(error_of([&] { reader.next(copy); }), err::input_past_end);
    EXPECT_EQ(copy, "");
  }
}

TEST(LineReader, RefusesWhatLineInputFileRefuses) {
  WorkingFolder dir;
  write_bytes("in", "a\r\n");
  FileTable files;
  files.open_file("in", mode_input, 1);
  files.open_file("out", mode_output, 2);
  files.open_file("random", mode_random, 3);
  // line_input_file checks can_read before the mode, so the output file fails with
  // path_file_access while the random file, which can be read, fails with bad_file_mode.
  for (const auto& [number, expected] : std::vector<std::pair<int, int>>{
           {4, err::bad_file_number}, {2, err::path_file_access}, {3, err::bad_file_mode}}) {
    SCOPED_TRACE(number);
    LineReader reader(files, number);
    Text copy;
    EXPECT_EQ(error_of([&] { reader.next(copy); }), expected);
  }
}

TEST(LineInputFile, ReadsWithoutEndTestMeetPastEnd) {
  WorkingFolder dir;
  // CR CR holds an empty line. Reading with no end_of_file checks must still give "a", "" and "b"
  // and then fail.
  write_bytes("in", "a\r\rb");
  FileTable files;
  files.open_file("in", mode_input, 1);
  Text line;
  for (const char* expected : {"a", "", "b"}) {
    files.line_input_file(1, line);
    EXPECT_EQ(line, expected);
  }
  EXPECT_EQ(error_of([&] { files.line_input_file(1, line); }), err::input_past_end);
  EXPECT_EQ(line, "");
}

// With the default Emptying::at_open, an existing output is emptied by the open itself and a
// missing one is made at once.
TEST(OpenFile, OutputEmptiesOrCreates) {
  WorkingFolder dir;
  write_bytes("old", std::string(1000, 'o'));
  FileTable files;
  files.open_file("old", mode_output, 2);
  EXPECT_EQ(read_bytes("old"), "");  // before any write
  files.open_file("new", mode_output, 3);
  EXPECT_TRUE(std::filesystem::exists("new"));
  files.close_all();
  EXPECT_EQ(read_bytes("old"), "");
  EXPECT_EQ(read_bytes("new"), "");
}

// A run that writes nothing must not cost the file it would have replaced.
TEST(OpenFile, OutputKeptUntilItsFirstByte) {
  struct Case {
    const char* label;
    bool existed;
    std::string written;
    bool kept;  // the name still there after the close
    std::string after;
  };
  const Case cases[] = {
      {"existing, nothing written", true, "", true, "last month's download"},
      {"made by the open, nothing written", false, "", false, ""},
      {"existing, a byte written", true, "x", true, "x"},
      {"made by the open, a byte written", false, "x", true, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WorkingFolder dir;
    if (c.existed) write_bytes("shop.txt", "last month's download");
    FileTable files;
    // With at_first_write, an existing file keeps its bytes until print_to_file gives it a byte. A
    // file the open made is removed at close if nothing was written.
    files.open_file("shop.txt", mode_output, 2, Emptying::at_first_write);
    EXPECT_EQ(files.entry(2)->created, !c.existed);
    if (c.existed) {
      EXPECT_EQ(read_bytes("shop.txt"), "last month's download");
    }
    if (!c.written.empty()) files.print_to_file(2, c.written, false);
    files.close_file(2);
    EXPECT_EQ(std::filesystem::exists("shop.txt"), c.kept);
    if (c.kept) {
      EXPECT_EQ(read_bytes("shop.txt"), c.after);
    }
    // left_as_found is true exactly when nothing was written, while opened_for_writing is true in
    // every case, since the name was opened and locked for writing.
    EXPECT_EQ(files.left_as_found("shop.txt"), c.written.empty());
    EXPECT_TRUE(files.opened_for_writing("shop.txt"));
  }
}

// The same on every way a run ends: the table's own end and close_all.
TEST(OpenFile, OutputKeptUntilItsFirstByteWhateverCloses) {
  WorkingFolder dir;
  write_bytes("old.txt", "kept");
  {
    // The table's destructor closes both files through finish, as close_all does: old.txt keeps
    // "kept" and new.txt, made by the open, is removed.
    FileTable files;
    files.open_file("old.txt", mode_output, 2, Emptying::at_first_write);
    files.open_file("new.txt", mode_output, 3, Emptying::at_first_write);
  }
  EXPECT_EQ(read_bytes("old.txt"), "kept");
  EXPECT_FALSE(std::filesystem::exists("new.txt"));
  FileTable files;
  files.open_file("new.txt", mode_output, 3, Emptying::at_first_write);
  files.close_all();
  EXPECT_FALSE(std::filesystem::exists("new.txt"));
}

// A name that names no port is no file to make.
TEST(OpenPort, ANameOfNoDeviceIsNotAnsweringAndMakesNothing) {
  WorkingFolder dir;
  FileTable without_opener;
  // Whether there is no opener at all or an opener that answers with no device, open_port fails
  // with device_unavailable and takes no number.
  FileTable refusing([](std::string_view) { return std::unique_ptr<Device>(); });
  for (FileTable* files : {&without_opener, &refusing}) {
    EXPECT_EQ(error_of([&] { files->open_port("COM2.5:19200,N,8,1,BIN,CS0,DS0", 1); }),
              err::device_unavailable);
    EXPECT_FALSE(files->is_open(1));
  }
  EXPECT_TRUE(folder_entries().empty());
}

// Counts the calls made through the replaced medium sync. counted_sync always reports success.
int medium_syncs = 0;
int counted_sync(int) {
  ++medium_syncs;
  return 0;
}

// Written files reach the medium before they are closed, with the folder's
// entry of a file that the open made; a flush that fails is a failed write,
// reported once.
TEST(SyncFile, WrittenFilesReachTheMedium) {
  WorkingFolder dir;
  const MediumSync saved = replace_medium_sync(counted_sync);
  medium_syncs = 0;
  {
    FileTable files;
    files.open_file("out", mode_output, 2);
    files.print_to_file(2, "abc", false);
    files.sync_file(2);
    EXPECT_EQ(read_bytes("out"), "abc");
    // The first sync of a file this open made also syncs the folder that names it. After that
    // named_on_medium is set, so later syncs of this entry do only the file.
    EXPECT_EQ(medium_syncs, 2);  // the file and the folder that now names it
    files.open_file("in", mode_random, 4);
    files.open_file("untouched", mode_output, 3, Emptying::at_first_write);
    files.close_all();
    // close_all syncs "out" once more. The random file is skipped because only outputs are synced,
    // and the untouched at_first_write output is skipped as well.
    EXPECT_EQ(medium_syncs, 3);  // the output again; not the probe nor the untouched one
    files.open_file("out", mode_output, 2);
    files.print_to_file(2, "d", false);
    files.close_file(2);
    // The reopened "out" already existed, so created is false and no folder sync follows.
    EXPECT_EQ(medium_syncs, 4);  // a file that was there: its folder names it already
  }
  // Every sync now fails with EIO.
  replace_medium_sync([](int) { return EIO; });
  {
    FileTable files;
    files.open_file("out", mode_output, 2);
    files.print_to_file(2, "abc", false);
    EXPECT_EQ(error_of([&] { files.sync_file(2); }), err::path_file_access);
    // The failed sync set write_failed, so the close skips the sync and reports nothing; the error
    // is raised once.
    EXPECT_EQ(error_of([&] { files.close_file(2); }), 0);
    files.open_file("out2", mode_output, 2);
    // out2 never had sync_file called, so its first failure comes from the sync inside close_file.
    EXPECT_EQ(error_of([&] { files.close_file(2); }), err::path_file_access);
  }
  replace_medium_sync(saved);
}

TEST(OpenFile, RandomKeepsContentOrCreates) {
  WorkingFolder dir;
  write_bytes("kept", "hello");
  FileTable files;
  // Random mode keeps an existing file's bytes and makes a missing one; both entries can read and
  // write, with record length 128, at position 0.
  files.open_file("kept", mode_random, 4);
  files.open_file("made", mode_random, 1);
  for (int n : {1, 4}) {
    EXPECT_TRUE(files.entry(n)->can_read);
    EXPECT_TRUE(files.entry(n)->can_write);
    EXPECT_EQ(files.entry(n)->record_length, 128u);
    EXPECT_EQ(files.entry(n)->position, 0u);
  }
  EXPECT_FALSE(files.entry(4)->created);
  EXPECT_TRUE(files.entry(1)->created);
  files.close_all();
  EXPECT_EQ(read_bytes("kept"), "hello");
  EXPECT_EQ(read_bytes("made"), "");
}

// Root passes every permission bit, but nobody may write a running program.
TEST(OpenFile, RandomFallsBackToReadingAlone) {
  // Opening the running program for writing fails with ETXTBSY even for root. Where it does not
  // fail, the fallback cannot be shown and the test is skipped.
  const int probe = ::open("/proc/self/exe", O_RDWR);
  if (probe >= 0) {
    ::close(probe);
    GTEST_SKIP() << "this system lets a running program be written";
  }
  ASSERT_EQ(errno, ETXTBSY);
  FileTable files;
  // The random open, denied writing, still opens the file for reading alone instead of failing.
  files.open_file("/proc/self/exe", mode_random, 4);
  EXPECT_TRUE(files.entry(4)->can_read);
  EXPECT_FALSE(files.entry(4)->can_write);
}

TEST(OpenFile, FailuresRaiseTheirNumberAndCreateNothing) {
  struct Case {
    std::string label;
    std::string name;
    FileMode mode;
    int expected;
  };
  const std::vector<Case> cases = {
      {"input of a missing file", "absent", mode_input, err::file_not_found},
      {"input in a missing folder", "nofolder/x", mode_input, err::path_not_found},
      {"output in a missing folder", "nofolder/x", mode_output, err::path_not_found},
      {"random in a missing folder", "nofolder/x", mode_random, err::path_not_found},
      {"a file where a folder should be", "plain/x", mode_input, err::path_not_found},
      {"input of a folder", "dir", mode_input, err::permission_denied},
      {"output of a folder", "dir", mode_output, err::permission_denied},
      {"random of a folder", "dir", mode_random, err::permission_denied},
      {"star in output", "a*b", mode_output, err::file_not_found},
      {"question mark in random", "a?b", mode_random, err::file_not_found},
      {"star matching a file, input", "pla*", mode_input, err::file_not_found},
      {"NUL cuts no name short", std::string("plain\0x", 7), mode_output,
       err::file_not_found},
      {"NUL in a new name", std::string("fresh\0x", 7), mode_random, err::file_not_found},
      // A FIFO would hold the run until another program opened its other end.
      {"input of a FIFO", "fifo", mode_input, err::file_not_found},
      {"random of a FIFO", "fifo", mode_random, err::file_not_found},
      {"output of a FIFO without a reader", "fifo", mode_output, err::device_unavailable},
  };
  // Each case runs in a fresh folder holding a plain file, a folder and a FIFO. A failed open must
  // take no number, add or remove no entry, and leave plain's bytes as they were.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WorkingFolder dir;
    write_bytes("plain", "keep");
    std::filesystem::create_directory("dir");
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    const auto before = folder_entries();
    FileTable files;
    EXPECT_EQ(error_of([&] { files.open_file(c.name, c.mode, 1); }), c.expected);
    EXPECT_FALSE(files.is_open(1));
    EXPECT_EQ(folder_entries(), before);
    EXPECT_EQ(read_bytes("plain"), "keep");
  }
}

TEST(OpenFile, AccentedNamesAreHeldAsUtf8) {
  struct Case {
    std::string label;
    std::string typed;  // code page 437, as the console gives it
    FileMode mode;
    std::string on_disk;
  };
  const std::vector<Case> cases = {
      {"output creates", "caf\x82.txt", mode_output, "caf\xC3\xA9.txt"},
      {"random creates in an accented folder", "d\x82p/r\x82sum\x82.csv", mode_random,
       "d\xC3\xA9p/r\xC3\xA9sum\xC3\xA9.csv"},
      {"input opens the existing file", "caf\x82.in", mode_input, "caf\xC3\xA9.in"},
  };
  // Names typed in code page 437 reach the disk as the UTF-8 names each case lists.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WorkingFolder dir;
    std::filesystem::create_directory("d\xC3\xA9p");
    write_bytes("caf\xC3\xA9.in", "line\r\n");
    FileTable files;
    files.open_file(c.typed, c.mode, 1);
    files.close_all();
    EXPECT_TRUE(std::filesystem::exists(c.on_disk));
    // The folder holds the input file, the accented folder, and the first part of on_disk. For the
    // two cases that open an existing entry, that part is already in the set, so the set has two
    // names; for the output case it has three.
    EXPECT_EQ(folder_entries(), (std::set<std::string>{"caf\xC3\xA9.in", "d\xC3\xA9p",
                                                       c.on_disk.substr(0, c.on_disk.find('/'))}));
  }
}

TEST(OpenFile, AccentedNameContentIsNotConverted) {
  WorkingFolder dir;
  std::filesystem::create_directory("d\xC3\xA9p");
  FileTable files;
  files.open_file("d\x82p/caf\x82.txt", mode_output, 2);
  // Only names are converted: the text is written byte for byte, followed by CR LF.
  files.print_to_file(2, "caf\x82", true);
  files.close_all();
  EXPECT_EQ(read_bytes("d\xC3\xA9p/caf\xC3\xA9.txt"), "caf\x82\r\n");
  // The folder exists under its UTF-8 name: a missing file there is no
  // missing folder.
  EXPECT_EQ(error_of([&] { files.open_file("d\x82p/absent", mode_input, 1); }),
            err::file_not_found);
}

// Another copy of the program holds the file (its own open, locked).
TEST(OpenFile, FileLockedElsewhereIsRefusedAndKept) {
  struct Case {
    std::string label;
    int lock;
    FileMode mode;
    int expected;
  };
  const std::vector<Case> cases = {
      {"output of a file being written", LOCK_EX, mode_output, err::permission_denied},
      {"output of a file being read", LOCK_SH, mode_output, err::permission_denied},
      {"random of a file being written", LOCK_EX, mode_random, err::permission_denied},
      {"random of a file being read", LOCK_SH, mode_random, err::permission_denied},
      {"input reads on", LOCK_EX, mode_input, 0},
  };
  const std::string content(1000, 'c');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WorkingFolder dir;
    write_bytes("shop.txt", content);
    // Holds shop.txt under the given flock lock for the whole case, standing in for another copy
    // of the program.
    HeldFile holder("shop.txt", c.lock);
    FileTable files;
    EXPECT_EQ(error_of([&] { files.open_file("shop.txt", c.mode, 2); }), c.expected);
    EXPECT_EQ(files.is_open(2), c.expected == 0);
    // A refused open does not record the name as opened for writing, and the input open never
    // records it.
    EXPECT_EQ(files.opened_for_writing("shop.txt"), false);
    EXPECT_EQ(read_bytes("shop.txt"), content);
  }
}

// Two runs in one folder with one output name: the second never cuts the
// first one's capture, and may use the name once the first has closed it.
TEST(OpenFile, OutputIsHeldFromOpenToClose) {
  WorkingFolder dir;
  // Two tables stand for two runs sharing one folder.
  FileTable first;
  first.open_file("shop.txt", mode_output, 2);
  first.print_to_file(2, "captured so far", false);
  first.flush_file(2);

  FileTable second;
  for (FileMode mode : {mode_output, mode_random}) {
    // While the first table holds the output locked, the second is refused in both output and
    // random mode, and the captured bytes survive.
    EXPECT_EQ(error_of([&] { second.open_file("shop.txt", mode, 2); }), err::permission_denied);
  }
  EXPECT_FALSE(second.opened_for_writing("shop.txt"));
  first.print_to_file(2, ", and the rest", false);
  first.close_file(2);
  EXPECT_EQ(read_bytes("shop.txt"), "captured so far, and the rest");
  EXPECT_TRUE(first.opened_for_writing("shop.txt"));

  // Once the first has closed, the lock is gone and the second open empties the file as usual.
  second.open_file("shop.txt", mode_output, 2);
  EXPECT_EQ(read_bytes("shop.txt"), "");
  EXPECT_TRUE(second.opened_for_writing("shop.txt"));
}

// A copy reading the file (the conversion's temporary copy) keeps others
// from emptying it, while other readers share it.
TEST(OpenFile, ReaderKeepsWritersAwayButNotReaders) {
  WorkingFolder dir;
  write_bytes("shop.tmp", "capture\r\n");
  FileTable converting;
  // The input open's lock keeps writers away, so output and random opens fail while another input
  // open succeeds.
  converting.open_file("shop.tmp", mode_input, 1);
  FileTable other;
  EXPECT_EQ(error_of([&] { other.open_file("shop.tmp", mode_output, 2); }),
            err::permission_denied);
  EXPECT_EQ(error_of([&] { other.open_file("shop.tmp", mode_random, 4); }),
            err::permission_denied);
  other.open_file("shop.tmp", mode_input, 3);
  Text line;
  converting.line_input_file(1, line);
  EXPECT_EQ(line, "capture");
  EXPECT_EQ(read_bytes("shop.tmp"), "capture\r\n");
}

TEST(OpenFile, NumberBelowOneOrInUse) {
  WorkingFolder dir;
  FileTable files;
  // Numbers below 1 fail before any name is opened, so neither "zero" nor "minus" appears in the
  // folder.
  EXPECT_EQ(error_of([&] { files.open_file("zero", mode_output, 0); }), err::bad_file_number);
  EXPECT_EQ(error_of([&] { files.open_file("minus", mode_output, -1); }), err::bad_file_number);
  EXPECT_TRUE(folder_entries().empty());

  files.open_file("first", mode_output, 2);
  files.print_to_file(2, "abc", false);
  // A number in use is refused whatever the name, even the file's own name. "second" is never
  // made, and the "abc" still buffered for the first file is kept.
  EXPECT_EQ(error_of([&] { files.open_file("second", mode_output, 2); }),
            err::file_already_open);
  EXPECT_EQ(error_of([&] { files.open_file("first", mode_output, 2); }),
            err::file_already_open);
  EXPECT_FALSE(std::filesystem::exists("second"));
  files.print_to_file(2, "def", false);
  files.close_file(2);
  EXPECT_EQ(read_bytes("first"), "abcdef");
}

TEST(CloseFile, FreeNumbersAreNoError) {
  FileTable files;
  // Closing a free number, or closing all with nothing open, raises nothing.
  EXPECT_EQ(error_of([&] { files.close_file(3); }), 0);
  EXPECT_EQ(error_of([&] { files.close_all(); }), 0);
}

TEST(FileTable, NumbersKeepTheirFilesWhateverTheOrder) {
  WorkingFolder dir;
  for (const char* name : {"a", "b", "c", "d"}) write_bytes(name, std::string(name) + "\n");
  FileTable files;
  files.open_file("c", mode_input, 3);
  files.open_file("a", mode_input, 1);
  files.open_file("b", mode_input, 2);
  // A closed number can be reused at once, and the other numbers keep their files whatever the
  // order in which they were opened.
  files.close_file(2);
  EXPECT_FALSE(files.is_open(2));
  files.open_file("d", mode_input, 2);
  EXPECT_EQ(error_of([&] { files.open_file("b", mode_input, 3); }), err::file_already_open);
  for (const auto& [number, content] :
       std::vector<std::pair<int, std::string>>{{1, "a"}, {2, "d"}, {3, "c"}}) {
    Text line;
    files.line_input_file(number, line);
    EXPECT_EQ(line, content) << "number " << number;
  }
  files.close_all();
  for (int number = 1; number <= 3; ++number) EXPECT_FALSE(files.is_open(number));
}

TEST(FileTable, OperationsRefuseTheWrongNumberOrMode) {
  struct Case {
    std::string label;
    std::function<void(FileTable&)> action;
    int expected;
  };
  // A width of 129 is one byte more than the default record length of 128, so the get must fail
  // with bad_record_length.
  FixedText one(1);
  FixedText too_wide(129);
  Text line;
  const std::vector<Case> cases = {
      {"line input, free number", [&](FileTable& f) { f.line_input_file(4, line); },
       err::bad_file_number},
      {"line input, output file", [&](FileTable& f) { f.line_input_file(2, line); },
       err::path_file_access},
      {"line input, random file", [&](FileTable& f) { f.line_input_file(3, line); },
       err::bad_file_mode},
      {"print, free number", [](FileTable& f) { f.print_to_file(4, "x", false); },
       err::bad_file_number},
      {"print, input file", [](FileTable& f) { f.print_to_file(1, "x", false); },
       err::bad_file_mode},
      {"print, random file", [](FileTable& f) { f.print_to_file(3, "x", true); },
       err::bad_file_mode},
      {"end of file, free number", [](FileTable& f) { f.end_of_file(4); },
       err::bad_file_number},
      {"get, free number", [&](FileTable& f) { f.get_from_file(4, one); },
       err::bad_file_number},
      {"get, input file", [&](FileTable& f) { f.get_from_file(1, one); }, err::bad_file_mode},
      {"get, output file", [&](FileTable& f) { f.get_from_file(2, one); },
       err::bad_file_mode},
      {"get, buffer wider than a record", [&](FileTable& f) { f.get_from_file(3, too_wide); },
       err::bad_record_length},
      {"location, free number", [](FileTable& f) { f.file_location(4); },
       err::bad_file_number},
      {"read available, free number", [&](FileTable& f) { f.read_available(4, line); },
       err::bad_file_number},
      {"read available, input file", [&](FileTable& f) { f.read_available(1, line); },
       err::bad_file_mode},
      {"read available, random file", [&](FileTable& f) { f.read_available(3, line); },
       err::bad_file_mode},
      {"flush, free number", [](FileTable& f) { f.flush_file(4); }, err::bad_file_number},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WorkingFolder dir;
    write_bytes("in", "x\r\n");
    // Each case starts from input 1, output 2 and random 3 in a fresh folder; number 4 is always
    // free.
    FileTable files;
    files.open_file("in", mode_input, 1);
    files.open_file("out", mode_output, 2);
    files.open_file("rnd", mode_random, 3);
    line = "kept";
    EXPECT_EQ(error_of([&] { c.action(files); }), c.expected);
    // A refused call leaves the caller's text as it was.
    EXPECT_EQ(line, "kept");
  }
}

TEST(PrintToFile, WritesTheBytesAsGiven) {
  struct Case {
    std::string text;
    bool line_end;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"x", true, "x\r\n"},
      {"x", false, "x"},
      {"", false, ""},
      {"", true, "\r\n"},
      {"a\nb", false, "a\nb"},
      {std::string("\0\xff\r", 3), false, std::string("\0\xff\r", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    WorkingFolder dir;
    FileTable files;
    files.open_file("out", mode_output, 2);
    files.print_to_file(2, c.text, c.line_end);
    // Position counts every byte given, including the 2 bytes of CR LF; empty text with no line
    // end writes nothing.
    EXPECT_EQ(files.entry(2)->position, c.written.size());
    files.close_file(2);
    EXPECT_EQ(read_bytes("out"), c.written);
  }
}

TEST(PrintToFile, LongOutputArrivesWholeAndInOrder) {
  WorkingFolder dir;
  std::string expected;
  {
    FileTable files;
    files.open_file("out", mode_output, 2);
    for (int i = 0; i < 5000; ++i) {
      const std::string piece = std::to_string(i) + std::string(i % 97, 'a' + i % 26);
      files.print_to_file(2, piece, i % 3 == 0);
      expected += piece + (i % 3 == 0 ? "\r\n" : "");
    }
    // Three blocks and 7 bytes pass the block size, so most of this text is handed to the system
    // before the close; the size check below shows it.
    const std::string big(3 * file_block_size + 7, 'B');
    files.print_to_file(2, big, true);
    expected += big + "\r\n";
    // Output is handed over as it grows, not held until the close.
    EXPECT_GE(std::filesystem::file_size("out"), big.size());
    files.print_to_file(2, "tail", false);
    expected += "tail";
  }  // the table closes what is still open
  EXPECT_EQ(read_bytes("out"), expected);
}

TEST(PrintToFile, FlushAndCloseAllHandOverBufferedOutput) {
  WorkingFolder dir;
  FileTable files;
  files.open_file("a", mode_output, 2);
  files.open_file("b", mode_output, 3);
  files.print_to_file(2, "one", false);
  files.print_to_file(3, "two", true);
  files.flush_file(2);
  EXPECT_EQ(read_bytes("a"), "one");
  files.close_all();
  EXPECT_FALSE(files.is_open(2));
  EXPECT_FALSE(files.is_open(3));
  EXPECT_EQ(read_bytes("b"), "two\r\n");
}

TEST(PrintToFile, FailedWriteIsReported) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  FileTable files;
  // Writes to /dev/full fail with ENOSPC, which maps to path_file_access. "x" waits in the buffer,
  // so the failure only appears at the close, and the number is freed anyway.
  files.open_file("/dev/full", mode_output, 2);
  files.print_to_file(2, "x", false);
  EXPECT_EQ(error_of([&] { files.close_file(2); }), err::path_file_access);
  EXPECT_FALSE(files.is_open(2));

  files.open_file("/dev/full", mode_output, 2);
  // Text of one full block triggers a flush inside print_to_file, which fails there; the line end
  // is never added.
  EXPECT_EQ(error_of([&] { files.print_to_file(2, std::string(file_block_size, 'x'), true); }),
            err::path_file_access);
  files.print_to_file(2, "y", false);
  // The failed flush drops its bytes and sets write_failed, so the close that follows has nothing
  // to flush, skips the sync, and reports nothing.
  EXPECT_EQ(error_of([&] { files.flush_file(2); }), err::path_file_access);
  // What failed once is not reported a second time.
  EXPECT_EQ(error_of([&] { files.close_file(2); }), 0);
}

// Every byte taken from the source is in the output before more is asked
// for, so a killed process loses nothing it had taken.
TEST(FileLocation, OutputsReachTheFileBeforeMoreIsRead) {
  WorkingFolder dir;
  write_bytes("src", std::string(300, 's'));
  FileTable files;
  files.open_file("src", mode_random, 1);
  files.open_file("cap", mode_output, 2);
  files.print_to_file(2, "xy", false);
  ASSERT_EQ(read_bytes("cap"), "");  // still buffered
  // file_location on the random file finds nothing buffered, so it flushes every output before
  // asking what is waiting.
  files.file_location(1);
  EXPECT_EQ(read_bytes("cap"), "xy");
  files.print_to_file(2, "z", false);
  FixedText one(1);
  // The one-byte get finds its read buffer empty and flushes the outputs again before it reads, so
  // "z" reaches cap.
  files.get_from_file(1, one);
  EXPECT_EQ(read_bytes("cap"), "xyz");
}

TEST(GetFromFile, RandomFileReadsOneRecordAtATime) {
  WorkingFolder dir;
  std::string bytes(300, '.');
  bytes[0] = 'A';
  bytes[128] = 'B';
  bytes[256] = 'C';
  write_bytes("rnd", bytes);
  FileTable files;
  files.open_file("rnd", mode_random, 1);
  FixedText one(1);
  // A 1-byte get still moves to the next record: position goes from 0 to 1, then to 0 + 128, so
  // the reads see 'A', 'B' and 'C' at 0, 128 and 256.
  std::uint64_t position = 0;
  for (const char* expected : {"A", "B", "C"}) {
    files.get_from_file(1, one);
    position += 128;
    EXPECT_EQ(one.value(), expected);
    EXPECT_FALSE(files.entry(1)->at_end);
    EXPECT_EQ(files.entry(1)->position, position);
  }
  // At 384 the 300-byte file has nothing left. The get fills its field with NUL, sets at_end, and
  // leaves the position at 384.
  files.get_from_file(1, one);
  EXPECT_EQ(one.value(), std::string(1, '\0'));
  EXPECT_TRUE(files.entry(1)->at_end);
  EXPECT_EQ(files.entry(1)->position, position);
}

}  // namespace
}  // namespace pat
