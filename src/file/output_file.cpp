#include "file/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "file/file_error.h"

namespace tessaline {

namespace {

// Keeps the temporary name within NAME_MAX however long the target's own name is.
constexpr std::size_t kTemporaryBaseLength = 200;
constexpr int kTemporaryNameTries = 100;

// Saving through a symbolic link replaces the file it names and keeps the link.
std::string ReplacedFile(const std::string& path) {
  struct stat link_status {};
  if (::lstat(path.c_str(), &link_status) != 0 || !S_ISLNK(link_status.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string target(resolved);
  std::free(resolved);
  return target;
}

}  // namespace

OutputFile::OutputFile(const std::string& path, const FileWriteCalls& calls)
    : write_(calls.write != nullptr ? calls.write : ::write),
      fsync_(calls.fsync != nullptr ? calls.fsync : ::fsync) {
  CheckFileName(path);

  // The same checks as a save in place: a folder or a read-only file is refused, and a
  // replaced file's permission bits carry over.
  bool keep_mode = false;
  mode_t kept_mode = 0;
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) ThrowFileError(EISDIR);
    if (::access(path.c_str(), W_OK) != 0) ThrowFileError(errno);
    keep_mode = true;
    kept_mode = status.st_mode & 0777;
  } else if (errno != ENOENT) {
    ThrowFileError(errno);
  } else if (path.back() == '/') {
    ThrowFileError(EISDIR);
  }

  target_ = ReplacedFile(path);
  const std::size_t slash = target_.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string base = target_.substr(slash == std::string::npos ? 0 : slash + 1);
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temporary_ = folder + "." + base.substr(0, kTemporaryBaseLength) + "." +
                 std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    const int error_number = errno;
    // Only a regular file is written in place: opening a FIFO or a device to write could
    // block, or write to something that is not a file at all.
    if (keep_mode && S_ISREG(status.st_mode) &&
        (error_number == EACCES || error_number == EPERM)) {
      OpenInPlace(status);
      return;
    }
    if (error_number != EEXIST || attempt + 1 == kTemporaryNameTries) ThrowFileError(error_number);
  }
  // Best effort: a file system without permission bits must not stop the output.
  if (keep_mode) static_cast<void>(::fchmod(fd_, kept_mode));
}

// The file may be written, its folder may not: the file is emptied and written where it is.
// Something put in its place since it was looked at is refused: O_NONBLOCK keeps the open
// of a FIFO from waiting for a reader, and the file is emptied only once it is known to be
// the one looked at.
void OutputFile::OpenInPlace(const struct stat& found) {
  temporary_.clear();
  fd_ = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) ThrowFileError(errno == ENXIO ? EACCES : errno);
  struct stat opened {};
  if (::fstat(fd_, &opened) != 0 || !S_ISREG(opened.st_mode) ||
      opened.st_dev != found.st_dev || opened.st_ino != found.st_ino) {
    Discard();
    ThrowFileError(EACCES);
  }
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::ftruncate(fd_, 0) != 0) {
    const int error_number = errno;
    Discard();
    ThrowFileError(error_number);
  }
  in_place_ = true;
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  if (fd_ >= 0) static_cast<void>(::close(fd_));
  fd_ = -1;
  if (!temporary_.empty()) static_cast<void>(::unlink(temporary_.c_str()));
  temporary_.clear();
}

void OutputFile::Write(std::string_view bytes) {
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
  if (fd_ < 0) ThrowFileError(EBADF);
  const auto fail = [this](int error_number) {
    Discard();
    ThrowFileError(error_number);
  };
  while (fsync_(fd_) != 0) {
    if (errno != EINTR) fail(errno);
  }
  const int closed = ::close(fd_);
  const int close_error = errno;
  fd_ = -1;
  // On Linux the descriptor is released even when close reports EINTR.
  if (closed != 0 && close_error != EINTR) fail(close_error);
  if (in_place_) return;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
  temporary_.clear();
}

}  // namespace tessaline
