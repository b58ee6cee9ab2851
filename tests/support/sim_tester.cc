/*
 * Starts the sim_tester tool as a child, with its arguments built from TesterOptions and its
 * stderr sent to a log file named by port. It then polls until the tool creates its own ready
 * file. stop sends SIGTERM and reaps the child. Setting pid_ to -1 after every reap stops later
 * calls, including the destructor's, from signalling that pid again. finish and hang_up both
 * return the log's contents.
 */
#include "tests/support/sim_tester.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "tests/support/file_bytes.h"

namespace pat::test {
namespace {

void sleep_seconds(double s) {
  std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

}  // namespace

SimTester::SimTester(const std::string& folder, const TesterOptions& o) {
  // Named by port, so that two testers can share one folder.
  const std::string port = std::to_string(o.port);
  auto in_folder = [&](const std::string& name) { return folder + "/" + name; };
  const std::string ready = in_folder(".tester-ready-" + port);
  log_ = in_folder(".tester-log-" + port);
  // With port 3 and no link name, the link is com3 in the folder.
  const std::string link = o.link.empty() ? "com" + port : o.link;
  std::vector<std::string> argv = {binary_dir() + "/sim_tester", "--link", in_folder(link),
                                   "--ready", ready, "--timeout", std::to_string(o.timeout)};
  if (!o.send.empty()) {
    const std::string download = in_folder(".download-" + port);
    write_bytes(download, o.send);
    argv.push_back("--send");
    argv.push_back(download);
  }
  // A positive baud paces the line; 0 or less passes --fast instead.
  if (o.baud > 0) {
    argv.push_back("--baud");
    argv.push_back(std::to_string(o.baud));
  } else {
    argv.push_back("--fast");
  }
  for (const auto& [offset, secs] : o.pauses) {
    argv.push_back("--pause");
    // Each pause is written as offset:seconds. For example, {100, 1.5} gives 100:1.500000, since
    // std::to_string prints a double with six decimals.
    argv.push_back(std::to_string(offset) + ":" + std::to_string(secs));
  }
  if (o.hold_lock) argv.push_back("--hold-lock");
  pid_ = fork();
  if (pid_ == 0) {
    // The log is opened in the child only, so the parent's stderr is untouched. A failed execv
    // exits with 127 and shows up below as an early end.
    const int log = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(log, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  // A tester that ends before it is ready, or never gets there, is no line
  // to test against: say so with its own words rather than fail later.
  for (int i = 0; !path_exists(ready); ++i) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("the simulated tester ended before it was ready: " +
                               read_bytes(log_));
    }
    // 400 polls of 25 ms make the 10 s limit.
    if (i == 400) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      throw std::runtime_error("the simulated tester was not ready in 10 s: " + read_bytes(log_));
    }
    sleep_seconds(0.025);
  }
}

SimTester::~SimTester() { stop(); }

void SimTester::stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

std::string SimTester::hang_up() {
  stop();
  return read_bytes(log_);
}

// Returns once the tester ends or the time runs out, whichever comes first. On a time-out the
// tester keeps running until stop.
std::string SimTester::finish(double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (pid_ > 0) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    if (std::chrono::steady_clock::now() > until) break;
    sleep_seconds(0.05);
  }
  return read_bytes(log_);
}

}  // namespace pat::test
