// Loaded into the real program with LD_PRELOAD by end-to-end tests: fails
// one flush of a folder to the medium, as a pulled stick does, right after a
// chosen name change. PAT_FAIL_FOLDER_FLUSH says which:
//   "rename NAME"  the first folder flush after a file takes the name NAME
//                  (by a rename, or by the hard link of the fallback)
//   "delete NAME"  the first folder flush after a file NAME that held bytes
//                  is deleted (not the empty one that frees a name)
// NAME is a name without its folder. That one flush fails with EIO; every
// other call is the system's.

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

enum class Change { none, rename, remove };

struct Choice {
  Change change = Change::none;
  std::string_view name;
};

Choice chosen() {
  const char* value = std::getenv("PAT_FAIL_FOLDER_FLUSH");
  if (value == nullptr) return {};
  const std::string_view v(value);
  if (v.starts_with("rename ")) return {Change::rename, v.substr(7)};
  if (v.starts_with("delete ")) return {Change::remove, v.substr(7)};
  return {};
}

bool armed = false;
bool fired = false;

std::string_view last_part(const char* path) {
  const std::string_view p(path);
  const std::size_t slash = p.rfind('/');
  return slash == std::string_view::npos ? p : p.substr(slash + 1);
}

// Arms the failure when a name change of the chosen kind gave `name`.
void changed(Change change, const char* name) {
  const Choice c = chosen();
  if (!fired && c.change == change && last_part(name) == c.name) armed = true;
}

template <typename F>
F next(const char* symbol) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, symbol));
}

}  // namespace

extern "C" {

int renameat2(int old_dir, const char* from, int new_dir, const char* to, unsigned flags) {
  static const auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  const int result = real(old_dir, from, new_dir, to, flags);
  if (result == 0) changed(Change::rename, to);
  return result;
}

int rename(const char* from, const char* to) {
  static const auto real = next<int (*)(const char*, const char*)>("rename");
  const int result = real(from, to);
  if (result == 0) changed(Change::rename, to);
  return result;
}

int link(const char* from, const char* to) {
  static const auto real = next<int (*)(const char*, const char*)>("link");
  const int result = real(from, to);
  if (result == 0) changed(Change::rename, to);
  return result;
}

int unlinkat(int dir, const char* path, int flags) {
  static const auto real = next<int (*)(int, const char*, int)>("unlinkat");
  struct stat st;
  const bool held_bytes = ::fstatat(dir, path, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_size > 0;
  const int result = real(dir, path, flags);
  if (result == 0 && held_bytes) changed(Change::remove, path);
  return result;
}

int fsync(int fd) {
  static const auto real = next<int (*)(int)>("fsync");
  struct stat st;
  if (armed && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    armed = false;
    fired = true;
    errno = EIO;
    return -1;
  }
  return real(fd);
}

}  // extern "C"
