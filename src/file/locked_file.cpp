#include "file/locked_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file/file_error.h"
#include "numeric/error.h"

namespace tessaline {

int OpenLockedFile(const std::string& path, bool create, std::string_view program) {
  struct stat found {};
  if (::stat(path.c_str(), &found) == 0 && !S_ISREG(found.st_mode)) {
    if (S_ISDIR(found.st_mode)) ThrowFileError(EISDIR);
    throw FileError(EACCES, FileKind::NotAFile);
  }
  const int fd = ::open(path.c_str(),
                        O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (create ? O_CREAT : 0),
                        0666);
  if (fd < 0 && errno == ENOENT && !create) return -1;
  if (fd < 0) ThrowFileError(errno);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    ThrowFileError(error);
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    throw FileError(EACCES, FileKind::NotAFile);
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
      throw TessalineError("another " + std::string(program) + " is writing " + path);
    ThrowFileError(error);
  }
  return fd;
}

std::string ReadFromStart(int fd, std::size_t most) {
  std::string content;
  char buffer[1 << 16];
  for (off_t at = 0; content.size() < most;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowFileError(errno);
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  if (content.size() > most) content.resize(most);
  return content;
}

}  // namespace tessaline
