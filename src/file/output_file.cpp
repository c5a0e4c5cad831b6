#include "file/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>

#include "file/file_error.h"

namespace tessaline {

namespace {

// Keeps the temporary name within NAME_MAX however long the target's own name is.
constexpr std::size_t kTemporaryBaseLength = 200;
constexpr int kTemporaryNameTries = 100;
// The links followed before a chain counts as a loop, as the kernel counts them.
constexpr int kMostLinks = 40;
constexpr std::string_view kTemporaryEnd = ".tmp";

// The folder part of a path with its slash, or "" for a name alone.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// An existing file's path with every link resolved, so that saving through a symbolic link
// replaces the file it names and keeps the link.
std::string ResolvedPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string target(resolved);
  std::free(resolved);
  return target;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT);
}

}  // namespace

std::string CreatedPath(std::string path) {
  for (int link = 0; link < kMostLinks; ++link) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    char named[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), named, sizeof named);
    if (length <= 0) ThrowFileError(length == 0 ? ENOENT : errno);
    if (static_cast<std::size_t>(length) == sizeof named) ThrowFileError(ENAMETOOLONG);
    const std::string next(named, static_cast<std::size_t>(length));
    path = next.front() == '/' ? next : FolderOf(path) + next;
  }
  ThrowFileError(ELOOP);
}

OutputFile::OutputFile(const std::string& path, const FileWriteCalls& calls)
    : write_(calls.write != nullptr ? calls.write : ::write),
      fsync_(calls.fsync != nullptr ? calls.fsync : ::fsync) {
  CheckFileName(path);
  const bool folderName = path.back() == '/';

  struct stat status {};
  const bool exists = ::stat(path.c_str(), &status) == 0;
  const int statError = errno;
  if (exists) {
    if (S_ISDIR(status.st_mode)) ThrowFileError(EISDIR);
    if (::access(path.c_str(), W_OK) != 0) ThrowFileError(errno);
    found_ = status;
    if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) {
      // Opened only when the bytes go out: opening a FIFO and closing it again would end
      // what its reader reads.
      way_ = Way::Stream;
      target_ = path;
      return;
    }
    if (!S_ISREG(status.st_mode)) throw FileError(EACCES, FileKind::NotAFile);
    target_ = ResolvedPath(path);
  } else if (folderName && (statError == ENOENT || statError == ENOTDIR)) {
    ThrowFileError(EISDIR);
  } else if (statError == ENOENT) {
    target_ = CreatedPath(path);
  } else {
    ThrowFileError(statError);
  }

  const std::string folder = FolderOf(target_);
  const std::string base = target_.substr(folder.size());
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temporary_ = folder + "." + base.substr(0, kTemporaryBaseLength) + "." +
                 std::to_string(::getpid()) + "-" + std::to_string(attempt) +
                 std::string(kTemporaryEnd);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    const int error_number = errno;
    if (exists && (error_number == EACCES || error_number == EPERM)) {
      // The file may be written, its folder may not: it is written where it is.
      temporary_.clear();
      way_ = Way::InPlace;
      return;
    }
    if (error_number != EEXIST || attempt + 1 == kTemporaryNameTries) ThrowFileError(error_number);
  }
  // Best effort: a file system without permission bits must not stop the output.
  if (exists) static_cast<void>(::fchmod(fd_, status.st_mode & 0777));
}

// O_NONBLOCK keeps the open of a FIFO from waiting for a reader; something put in the
// target's place since it was looked at is refused, and a file in place is emptied only once
// it is known to be the one looked at.
void OutputFile::OpenTarget() {
  targetOpened_ = true;
  fd_ = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    if (errno == ENXIO && S_ISFIFO(found_.st_mode)) throw FileError(ENXIO, FileKind::NoReader);
    ThrowFileError(errno);
  }
  struct stat opened {};
  if (::fstat(fd_, &opened) != 0 || !SameFile(opened, found_)) {
    Discard();
    ThrowFileError(EACCES);
  }
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
      (way_ == Way::InPlace && ::ftruncate(fd_, 0) != 0)) {
    const int error_number = errno;
    Discard();
    ThrowFileError(error_number);
  }
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  if (fd_ >= 0) static_cast<void>(::close(fd_));
  fd_ = -1;
  if (!temporary_.empty()) static_cast<void>(::unlink(temporary_.c_str()));
  temporary_.clear();
}

void OutputFile::Write(std::string_view bytes) {
  if (way_ != Way::Replace && !targetOpened_) OpenTarget();
  if (fd_ < 0) ThrowFileError(EBADF);
  while (!bytes.empty()) {
    const ssize_t n = write_(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      const int error_number = n == 0 ? ENOSPC : errno;  // no progress: out of room
      Discard();
      ThrowFileError(error_number);
    }
  }
}

void OutputFile::Commit() {
  if (way_ != Way::Replace && !targetOpened_) OpenTarget();
  if (fd_ < 0) ThrowFileError(EBADF);
  const auto fail = [this](int error_number) {
    Discard();
    ThrowFileError(error_number);
  };
  // A stream has nothing to flush to a disk.
  while (way_ != Way::Stream && fsync_(fd_) != 0) {
    if (errno != EINTR) fail(errno);
  }
  const int closed = ::close(fd_);
  const int close_error = errno;
  fd_ = -1;
  // On Linux the descriptor is released even when close reports EINTR.
  if (closed != 0 && close_error != EINTR) fail(close_error);
  if (way_ != Way::Replace) return;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
  temporary_.clear();
}

void RemoveStaleTemporaries(const std::string& folder,
                            const std::function<bool(std::string_view name)>& ours) {
  DIR* const entries = ::opendir(folder.empty() ? "." : folder.c_str());
  if (entries == nullptr) return;
  while (const dirent* entry = ::readdir(entries)) {
    // ".NAME.PID-N.tmp"
    const std::string_view name = entry->d_name;
    if (name.size() <= 1 + kTemporaryEnd.size() || name.front() != '.' ||
        !name.ends_with(kTemporaryEnd)) {
      continue;
    }
    const std::string_view stem = name.substr(1, name.size() - 1 - kTemporaryEnd.size());
    const std::size_t dot = stem.rfind('.');
    const std::size_t dash = stem.rfind('-');
    if (dot == std::string_view::npos || dash == std::string_view::npos || dash < dot) continue;
    pid_t pid = 0;
    int attempt = 0;
    const std::string_view pidText = stem.substr(dot + 1, dash - dot - 1);
    const std::string_view attemptText = stem.substr(dash + 1);
    if (std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid).ptr !=
            pidText.data() + pidText.size() ||
        std::from_chars(attemptText.data(), attemptText.data() + attemptText.size(), attempt)
                .ptr != attemptText.data() + attemptText.size() ||
        pid <= 0 || !ours(stem.substr(0, dot))) {
      continue;
    }
    if (::kill(pid, 0) != 0 && errno == ESRCH) {
      static_cast<void>(::unlinkat(::dirfd(entries), entry->d_name, 0));
    }
  }
  ::closedir(entries);
}

void RemoveStaleTemporariesOf(const std::string& path) {
  std::string target;
  try {
    struct stat status {};
    target = ::stat(path.c_str(), &status) == 0 ? ResolvedPath(path) : CreatedPath(path);
  } catch (const FileError&) {
    return;  // a loop of links: no file, so no temporary file of one
  }
  const std::string folder = FolderOf(target);
  const std::string base = target.substr(folder.size()).substr(0, kTemporaryBaseLength);
  RemoveStaleTemporaries(folder, [&base](std::string_view name) { return name == base; });
}

}  // namespace tessaline
