#pragma once

// The system calls that give a file a new name, replaceable so that tests
// can stand in for file systems that lack some of them (no rename that
// refuses to replace on a share; no hard links either on exFAT through
// FUSE) and for calls that fail, or fail to say that they were done.

namespace pat {

// Each gives 0, or -1 with errno set, as the system call does.
struct NameCalls {
  int (*rename_noreplace)(const char* from, const char* to);
  int (*link)(const char* from, const char* to);
  int (*unlink)(const char* path);
};

// The calls that rename_file uses: the system's unless replaced.
const NameCalls& name_calls();

// Replaces them for tests; a null member stays the system's call. Returns
// the calls replaced.
NameCalls replace_name_calls(const NameCalls& calls);

}  // namespace pat
