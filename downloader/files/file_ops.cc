#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "downloader/files/failure_cause.h"
#include "downloader/files/file_lock.h"
#include "downloader/files/file_table.h"
#include "downloader/files/medium_sync.h"
#include "downloader/files/name_calls.h"
#include "downloader/files/system_name.h"
#include "downloader/run_error.h"

namespace pat {

namespace {

bool holds_nul(std::string_view name) { return name.find('\0') != std::string_view::npos; }

// Everything up to and including the last "/"; "\" is an ordinary character
// of a name here.
std::string_view folder_part(std::string_view name) {
  const auto slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1);
}

bool folder_exists(std::string_view folder) {
  const std::string path = folder.empty() ? std::string(".") : std::string(folder);
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// "*" is any run of characters, "?" any one (all the bytes of a UTF-8
// character); every other byte stands for itself.
bool wildcard_match(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      ++n;
      while (n < name.size() && utf8_continuation(name[n])) ++n;
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// A folder, or a link to one, is never deleted.
bool names_folder(int dir_fd, const char* entry) {
  struct stat st;
  if (::fstatat(dir_fd, entry, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISDIR(st.st_mode)) return true;
  return S_ISLNK(st.st_mode) && ::fstatat(dir_fd, entry, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

bool delete_refused(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == EBUSY ||
         error == ETXTBSY;
}

int rename_error(int error, const std::string& old_name) {
  if (error == ENOENT || error == ENOTDIR) {
    struct stat st;
    if (::lstat(old_name.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
      return err::file_not_found;
  }
  if (error == EINVAL || error == ENAMETOOLONG) return err::bad_file_name;
  if (error == EACCES || error == EPERM || error == EROFS || error == EBUSY)
    return err::path_file_access;
  return err::illegal_function_call;
}

// A rename that refuses to replace is not there: the file system lacks it
// (EINVAL, from the kernel and FUSE alike), or the kernel does (ENOSYS).
bool no_noreplace_rename(int error) { return error == EINVAL || error == ENOSYS; }

// Hard links are not there: EPERM is the kernel's answer for a file system
// without them (FUSE drivers such as exfat-fuse, vfat), the others are what
// some network file systems give.
bool no_hard_links(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
}

// A rename or delete is done only once its folder entry is on the medium.
void flush_folder_of(const std::string& path) {
  if (const int error = sync_folder_of(path); error != 0)
    raise_error(err::path_file_access, file_cause(path, error));
}

// The name change is done: the caller learns of it before the flush that
// may fail.
void name_changed(const std::string& path, const NameChanged& done) {
  if (done) done();
  flush_folder_of(path);
}

bool name_gone(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Deletes the one file of that name, so that the file system's own rules
// (letter case among them) decide what the name names.
void delete_one(const std::string& path, const NameChanged& deleted) {
  const std::string_view folder = folder_part(path);
  const std::string entry = path.substr(folder.size());
  const std::string folder_path = folder.empty() ? std::string(".") : std::string(folder);
  if (entry.empty()) raise_error(err::file_not_found, file_cause(path, EISDIR));
  const int dir_fd = ::open(folder_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) raise_error(err::file_not_found, file_cause(folder_path, errno));
  std::optional<RunError> failed;
  if (names_folder(dir_fd, entry.c_str())) {
    failed = RunError{err::file_not_found, file_cause(path, EISDIR)};
  } else {
    const NameChangeLock lock(dir_fd, entry);
    if (lock.held_elsewhere()) {
      failed = RunError{err::file_already_open, file_cause(path, 0, locked_elsewhere)};
    } else if (::unlinkat(dir_fd, entry.c_str(), 0) != 0) {
      const int error = errno;
      failed = RunError{delete_refused(error) ? err::file_already_open : err::file_not_found,
                        file_cause(path, error)};
    }
  }
  ::close(dir_fd);
  if (failed) throw std::move(*failed);
  name_changed(path, deleted);
}

}  // namespace

bool file_exists(std::string_view name) {
  // Such a name could never be opened, so nothing of it exists for the run.
  if (name.empty() || holds_nul(name) ||
      name.find_first_of("*?") != std::string_view::npos)
    return false;
  const std::string path = system_name(name);
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void kill_files(std::string_view name, const NameChanged& deleted) {
  if (holds_nul(name)) raise_error(err::file_not_found);
  const std::string path = system_name(name);
  // The program passes one name, never a pattern; a name holding "*" or
  // "?" is still read as one.
  if (path.find_first_of("*?") == std::string::npos) {
    delete_one(path, deleted);
    return;
  }
  const std::string_view folder = folder_part(path);
  const std::string_view pattern = std::string_view(path).substr(folder.size());
  const std::string folder_path = folder.empty() ? std::string(".") : std::string(folder);

  DIR* dir = ::opendir(folder_path.c_str());
  if (dir == nullptr) raise_error(err::file_not_found, file_cause(folder_path, errno));
  // Matches are gathered first: deleting while the listing runs may skip
  // or repeat entries.
  std::vector<std::string> matches;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if (wildcard_match(pattern, entry)) matches.emplace_back(entry);
  }
  const int dir_fd = ::dirfd(dir);

  std::optional<RunError> failed;
  bool any_deleted = false;
  for (const std::string& entry : matches) {
    if (names_folder(dir_fd, entry.c_str())) continue;
    const std::string entry_path = std::string(folder) + entry;
    const NameChangeLock lock(dir_fd, entry);
    if (lock.held_elsewhere()) {
      failed = RunError{err::file_already_open, file_cause(entry_path, 0, locked_elsewhere)};
      break;
    }
    if (::unlinkat(dir_fd, entry.c_str(), 0) != 0) {
      const int error = errno;
      failed = RunError{delete_refused(error) ? err::file_already_open : err::file_not_found,
                        file_cause(entry_path, error)};
      break;
    }
    any_deleted = true;
  }
  ::closedir(dir);
  if (any_deleted && deleted) deleted();
  if (failed) throw std::move(*failed);
  if (!any_deleted) raise_error(err::file_not_found, file_cause(path, ENOENT));
  flush_folder_of(path);
}

void rename_file(std::string_view old_name, std::string_view new_name,
                 const NameChanged& moved) {
  if (holds_nul(old_name) || holds_nul(new_name)) raise_error(err::bad_file_name);
  const std::string from = system_name(old_name);
  const std::string to = system_name(new_name);
  const std::string both = from + " -> " + to;
  const auto refuse = [&](int error) {
    const int number = rename_error(error, from);
    raise_error(number, file_cause(both, error));
  };
  const NameChangeLock lock(AT_FDCWD, from);
  if (lock.held_elsewhere())
    raise_error(err::path_file_access, file_cause(from, 0, locked_elsewhere));
  const NameCalls& calls = name_calls();
  if (calls.rename_noreplace(from.c_str(), to.c_str()) != 0) {
    if (!no_noreplace_rename(errno)) refuse(errno);
    // A hard link cannot replace an existing name either.
    if (calls.link(from.c_str(), to.c_str()) == 0) {
      // Both names hold the file until the old one goes.
      if (calls.unlink(from.c_str()) != 0) {
        const int error = errno;
        // Done after all when the old name is gone (a retried unlink over a
        // network answers so); otherwise back to the old name alone, while
        // it surely is the same file.
        if (!name_gone(from)) {
          if (same_file(from, to)) calls.unlink(to.c_str());
          refuse(error);
        }
      }
    } else {
      if (!no_hard_links(errno)) refuse(errno);
      // Neither (FUSE, shares): a plain rename once the new name is free.
      // The dialogue asked about a file under it, and nothing else of this
      // run takes the name in between.
      struct stat st;
      if (::lstat(to.c_str(), &st) == 0) refuse(EEXIST);
      if (errno != ENOENT) refuse(errno);
      if (::rename(from.c_str(), to.c_str()) != 0) refuse(errno);
    }
  }
  name_changed(to, moved);
  if (folder_part(from) != folder_part(to)) flush_folder_of(from);
}

int open_error_from_errno(int error) {
  switch (error) {
    case ENOTDIR:
      return err::path_not_found;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return err::permission_denied;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return err::device_unavailable;
    default:
      return err::file_not_found;
  }
}

int open_error_from_errno(int error, std::string_view name) {
  if (error == ENOENT || error == ENOTDIR) {
    return folder_exists(folder_part(name)) ? err::file_not_found : err::path_not_found;
  }
  return open_error_from_errno(error);
}

void raise_open_error(int error, std::string_view name) {
  const int number = open_error_from_errno(error, name);
  ErrorCause cause = file_cause(name, error);
  if (number == err::path_not_found)
    cause.advice = "the folder " + std::string(folder_part(name)) + " does not exist";
  raise_error(number, std::move(cause));
}

}  // namespace pat
