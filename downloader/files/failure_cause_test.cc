// Each failure the file layer raises carries what failed (the name as the
// system was given it, or the device's own label) and the system's errno.

#include "downloader/files/failure_cause.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "downloader/files/file_table.h"
#include "downloader/files/medium_sync.h"
#include "tests/support/file_bytes.h"
#include "tests/support/held_file.h"
#include "tests/support/run_errors.h"
#include "tests/support/scratch_folder.h"

namespace pat {
namespace {

// A port whose line is gone: every read fails as a pulled adapter's does.
class GoneLine : public Device {
 public:
  // Setting errno to EIO before returning -1 is what the "port that went away" case relies on: the
  // read fails the way a pulled USB adapter's does, and the cause it raises carries EIO together
  // with "the device went away".
  ssize_t read(char*, std::size_t) override {
    errno = EIO;
    return -1;
  }
  ssize_t write(const char*, std::size_t n) override { return static_cast<ssize_t>(n); }
  // The port always reports a byte waiting, yet every read of it still fails.
  std::uint64_t bytes_waiting() override { return 1; }
  void wait_readable(int, int) override {}
  int close() override { return 0; }
  bool has_position() const override { return false; }
  bool seek(std::uint64_t) override { return false; }
  std::optional<std::uint64_t> size() const override { return 0; }
  // The label comes back word for word as the cause's what, instead of the COM9 name that was
  // typed.
  std::string label() const override { return "port 9 (/dev/ttyUSB9)"; }
};

// Only names beginning "COM9:" get the dead line. Any other port name gets nullptr from this
// opener.
std::unique_ptr<Device> gone_line_opener(std::string_view name) {
  if (!name.starts_with("COM9:")) return nullptr;
  return std::make_unique<GoneLine>();
}

// Answers EIO for every descriptor it is given, so the sync_file call in the flush case fails with
// that errno.
int failing_sync(int) { return EIO; }

TEST(FailureCause, NamesWhatFailedAndWhy) {
  struct Case {
    const char* label;
    std::function<void(FileTable&)> action;
    int number;
    ErrorCause expected;
  };
  // 300 bytes is longer than a Linux file system takes for one name, so the open fails with
  // ENAMETOOLONG. open_error_from_errno sends that to its default branch, err::file_not_found.
  const std::string long_name(300, 'n');
  const std::vector<Case> cases = {
      {"a folder that does not exist",
       [](FileTable& f) { f.open_file("nofolder/shop.txt", mode_output, 2); },
       err::path_not_found,
       {.what = "nofolder/shop.txt", .system_error = ENOENT,
        .advice = "the folder nofolder/ does not exist"}},
      {"a folder typed as the file's name",
       [](FileTable& f) { f.open_file("dir", mode_output, 2); }, err::permission_denied,
       {.what = "dir", .system_error = EISDIR}},
      {"a name the file system refuses",
       [&](FileTable& f) { f.open_file(long_name, mode_output, 2); }, err::file_not_found,
       {.what = long_name, .system_error = ENAMETOOLONG}},
      {"a name the program refuses", [](FileTable& f) { f.open_file("a*b", mode_output, 2); },
       err::file_not_found, {.what = "a*b", .detail = "a name may not hold * or ?"}},
      {"a pipe to read", [](FileTable& f) { f.open_file("fifo", mode_input, 1); },
       err::file_not_found, {.what = "fifo", .detail = "a pipe or a socket, not a file"}},
      {"a pipe nobody reads", [](FileTable& f) { f.open_file("fifo", mode_output, 2); },
       err::device_unavailable, {.what = "fifo", .system_error = ENXIO}},
      {"a file another copy writes",
       [](FileTable& f) {
         // other_copy lives until the lambda returns, so held.txt is held by another open file
         // while open_file asks for it.
         test::HeldFile other_copy("held.txt");
         f.open_file("held.txt", mode_output, 2);
       },
       err::permission_denied, {.what = "held.txt", .detail = std::string(locked_elsewhere)}},
      {"a full medium",
       [](FileTable& f) {
         // /dev/full opens without trouble, but every write to it fails with ENOSPC. The close is
         // there too, so the case raises whether the error shows at the print or only when the
         // bytes are written out at close.
         f.open_file("/dev/full", mode_output, 2);
         f.print_to_file(2, "x", false);
         f.close_file(2);
       },
       err::path_file_access, {.what = "/dev/full", .system_error = ENOSPC}},
      {"a flush to the medium that fails",
       [](FileTable& f) {
         f.open_file("out.txt", mode_output, 2);
         f.print_to_file(2, "x", false);
         // The saved sync is put back before anything is rethrown. run_error_of catches the
         // failure first, so a throwing sync_file cannot leave failing_sync in place for the cases
         // after this one.
         const MediumSync saved = replace_medium_sync(failing_sync);
         const std::optional<RunError> e = test::run_error_of([&] { f.sync_file(2); });
         replace_medium_sync(saved);
         // Rethrown so that the outer run_error_of in the loop sees the same error.
         if (e) throw *e;
       },
       err::path_file_access, {.what = "out.txt", .system_error = EIO}},
      {"a delete of nothing", [](FileTable&) { kill_files("absent.txt"); },
       err::file_not_found, {.what = "absent.txt", .system_error = ENOENT}},
      {"a rename of nothing", [](FileTable&) { rename_file("absent.txt", "absent.tmp"); },
       err::file_not_found, {.what = "absent.txt -> absent.tmp", .system_error = ENOENT}},
      {"a port number that is none",
       [](FileTable& f) { f.open_port("COM2.5:19200,N,8,1,BIN,CS0,DS0", 1); },
       err::device_unavailable,
       {.what = "COM2.5", .detail = "no port of that name",
        .advice = "a port is a whole number from 1 to 255"}},
      {"a port that went away",
       [](FileTable& f) {
         // The "COM9:" prefix makes gone_line_opener hand out a GoneLine for port 1.
         f.open_port("COM9:9600", 1);
         std::string bytes;
         // The read fails with EIO, so the cause names the device by its label.
         f.read_available(1, bytes);
       },
       err::path_file_access,
       {.what = "port 9 (/dev/ttyUSB9)", .system_error = EIO,
        .detail = "the device went away"}},
  };
  // Each case starts in a fresh working folder holding dir, an empty held.txt and fifo. The cases
  // need these names, and nothing is left over from the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test::WorkingFolder dir;
    std::filesystem::create_directory("dir");
    test::write_bytes("held.txt", "");
    // With nobody reading the fifo, opening it for output is expected to fail with ENXIO. Opening
    // it for input is refused by the program itself as a pipe.
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    // Ports opened through this table come from gone_line_opener.
    FileTable files{gone_line_opener};
    const std::optional<RunError> e = test::run_error_of([&] { c.action(files); });
    // Every case must fail, and the error must carry a cause.
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->number, c.number);
    ASSERT_TRUE(e->cause.has_value());
    EXPECT_EQ(e->cause->what, c.expected.what);
    EXPECT_EQ(e->cause->system_error, c.expected.system_error);
    // Detail and advice are compared even when the expected one is empty, so a cause that carries
    // extra text fails the case.
    EXPECT_EQ(e->cause->detail, c.expected.detail);
    EXPECT_EQ(e->cause->advice, c.expected.advice);
    // Releases whatever the case left open (files, the port) before the next case sets up its
    // folder.
    files.close_all();
  }
}

}  // namespace
}  // namespace pat
