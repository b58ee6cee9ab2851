/*
 * Forks a child that opens the path read-only without taking it as its controlling terminal, then
 * reads until end of file or an error. The child reports over a pipe whether the open worked, and
 * the constructor blocks until that report arrives. The destructor kills the child with SIGKILL
 * and reaps it.
 */
#pragma once

// Test helper: a child process that reads a line as `cat` would: no lock,
// every byte taken.

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace pat::test {

class PlainReader {
 public:
  explicit PlainReader(const std::string& path) {
    int ready[2];
    // If the pipe fails, pid_ stays -1, so opened() is false and the destructor does nothing.
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY);
      const char ok = fd >= 0;
      [[maybe_unused]] ssize_t n = write(ready[1], &ok, 1);
      close(ready[1]);
      char buf[256];
      while (fd >= 0 && read(fd, buf, sizeof buf) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    char ok = 0;
    // If the fork fails or the child ends before writing, the read is cut short and opened_ stays
    // false.
    opened_ = pid_ > 0 && read(ready[0], &ok, 1) == 1 && ok;
    close(ready[0]);
  }
  ~PlainReader() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  PlainReader(const PlainReader&) = delete;
  PlainReader& operator=(const PlainReader&) = delete;

  bool opened() const { return opened_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool opened_ = false;
};

}  // namespace pat::test
