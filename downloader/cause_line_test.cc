/*
 * Checks cause_line against a table of ErrorCause values: each case gives the one whole line
 * expected, with the system error's text after any detail and control bytes in a name shown as
 * question marks.
 */
#include "downloader/cause_line.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace pat {
namespace {

TEST(CauseLine, WhatThenTheReasonThenTheAdvice) {
  const struct {
    // Fields left out of a case's designated initializer keep their defaults, so each case sets
    // only the parts it checks.
    ErrorCause cause;
    std::string line;
  } cases[] = {
      {{.what = "shop.txt", .system_error = EROFS},
       "pat-downloader: shop.txt: Read-only file system"},
      {{.what = "port 3 (/dev/ttyUSB0)", .system_error = EIO, .detail = "the device went away"},
       "pat-downloader: port 3 (/dev/ttyUSB0): the device went away: Input/output error"},
      {{.what = "port 3 (/dev/ttyUSB0)", .detail = "nothing received in 60 seconds"},
       "pat-downloader: port 3 (/dev/ttyUSB0): nothing received in 60 seconds"},
      {{.what = "port 1 (/dev/ttyS0)", .system_error = EBUSY, .advice = "held by cat (process 7)"},
       "pat-downloader: port 1 (/dev/ttyS0): Device or resource busy; held by cat (process 7)"},
      {{.what = "error 62"}, "pat-downloader: error 62"},
      // A typed name must not reach the terminal as its commands.
      {{.what = "a\x1b]0;x\x07\nb", .system_error = ENOENT},
       "pat-downloader: a?]0;x??b: No such file or directory"},
  };
  // Whole lines are compared, so a stray separator fails a case: a system error with no detail
  // gives only its text after ": ".
  for (const auto& c : cases) EXPECT_EQ(cause_line(c.cause), c.line);
}

}  // namespace
}  // namespace pat
