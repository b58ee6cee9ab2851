/*
 * Checks with_extension against a table of names and expected results.
 */
#include "downloader/files/name_extension.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pat {
namespace {

TEST(WithExtension, CutsTheFilesOwnNameAtItsFirstPoint) {
  // One input name, the extension to give it, and the exact text expected back.
  struct Case {
    std::string name;
    std::string extension;
    std::string result;
  };
  // The cases cover dots inside folder names, several points in one own name, a trailing point, a
  // backslash that is no separator, and own names that begin with a point or are empty. The last
  // group all lose everything from that first point, as in "rec.d/.hidden" with "csv" giving
  // "rec.d/.csv".
  const std::vector<Case> cases = {
      {"shop", "csv", "shop.csv"},
      {"shop.dat", "txt", "shop.txt"},
      {"archive.2019.old", "csv", "archive.csv"},
      {"shop.", "txt", "shop.txt"},
      {"shop.csv", "tmp", "shop.tmp"},
      {"shop.txt", "xtx", "shop.xtx"},
      {"rec.d/shop", "csv", "rec.d/shop.csv"},
      {"rec.d/shop.dat", "csv", "rec.d/shop.csv"},
      {"rec.d/shop.csv", "tmp", "rec.d/shop.tmp"},
      {"./shop", "csv", "./shop.csv"},
      {"../shop", "csv", "../shop.csv"},
      {"/home/john.smith/records/shop", "csv", "/home/john.smith/records/shop.csv"},
      {"a.b/c.d/e", "pat", "a.b/c.d/e.pat"},
      // A "\" separates nothing on this system.
      {"C:\\data.2019\\shop", "txt", "C:\\data.txt"},
      // An own name that begins with a point, or none at all: the same rule.
      {".hidden", "csv", ".csv"},
      {"rec.d/.hidden", "csv", "rec.d/.csv"},
      {"rec.d/", "csv", "rec.d/.csv"},
      {"..", "csv", ".csv"},
      {" ", "txt", " .txt"},
  };
  for (const Case& c : cases) {
    // Streaming c.name names the failing input in the message.
    EXPECT_EQ(with_extension(c.name, c.extension), c.result) << c.name;
  }
}

}  // namespace
}  // namespace pat
