/*
 * Keeps the naming calls in use in one shared table, which starts as thin wrappers on renameat2
 * with RENAME_NOREPLACE, link and unlink; replace_name_calls swaps members in and hands back the
 * table it replaced.
 */
#include "downloader/files/name_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace pat {
namespace {

int system_rename_noreplace(const char* from, const char* to) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}
int system_link(const char* from, const char* to) { return ::link(from, to); }
int system_unlink(const char* path) { return ::unlink(path); }

// The reference that name_calls returns sees every later replacement.
NameCalls current = {system_rename_noreplace, system_link, system_unlink};

}  // namespace

const NameCalls& name_calls() { return current; }

NameCalls replace_name_calls(const NameCalls& calls) {
  // The table is copied before any change, so passing it back restores it.
  const NameCalls old = current;
  // A null member falls back to the system call, so current never holds a null pointer.
  current.rename_noreplace =
      calls.rename_noreplace != nullptr ? calls.rename_noreplace : system_rename_noreplace;
  current.link = calls.link != nullptr ? calls.link : system_link;
  current.unlink = calls.unlink != nullptr ? calls.unlink : system_unlink;
  return old;
}

}  // namespace pat
