/*
 * Opens a path, checks on the open descriptor that it is a regular file, and reads it to its end.
 * When a system call fails, the descriptor is closed before FileError is thrown.
 */
#include "file/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file/file_error.h"

namespace tessaline {

int OpenRegularFile(const std::string& path) {
  CheckFileName(path);
  // O_NONBLOCK lets the open return at once on a FIFO without a writer; O_NOCTTY keeps a terminal
  // from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error_number = errno;
    // A socket cannot be opened at all; it is no file either.
    struct stat status {};
    if (error_number == ENXIO && ::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
      throw FileError(EACCES, FileKind::NotAFile);
    }
    ThrowFileError(error_number);
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    // Saved first, since close may overwrite errno.
    const int error_number = errno;
    static_cast<void>(::close(fd));
    ThrowFileError(error_number);
  }
  if (!S_ISREG(status.st_mode)) {
    static_cast<void>(::close(fd));
    if (S_ISDIR(status.st_mode)) ThrowFileError(EISDIR);
    throw FileError(EACCES, FileKind::NotAFile);
  }
  return fd;
}

std::string ReadWholeFile(const std::string& path) {
  const int fd = OpenRegularFile(path);
  std::string content;
  char buffer[1 << 16];
  for (;;) {
    // A read may give fewer bytes than asked for, so only 0 means the end.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      content.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      const int error_number = errno;
      static_cast<void>(::close(fd));
      ThrowFileError(error_number);
    }
  }
  static_cast<void>(::close(fd));
  return content;
}

}  // namespace tessaline
