#include "sweep/sweep_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "file/file_error.h"

namespace tessaline {

namespace {

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      ThrowFileError(n == 0 ? ENOSPC : errno);
    }
  }
}

void SyncData(int fd) {
  while (::fdatasync(fd) != 0) {
    if (errno != EINTR) ThrowFileError(errno);
  }
}

// A new file's name is durable only once its folder is.
void SyncFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  static_cast<void>(::fsync(fd));
  ::close(fd);
}

}  // namespace

Journal::Journal(const std::string& path, const std::string& planLine) : path_(path) {
  Start(planLine);
}

Journal::Journal(const std::string& path, const std::string& planLine,
                 const std::function<bool(std::string_view line)>& row, bool& planMatches)
    : path_(path) {
  planMatches = true;
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    Start(planLine);
    return;
  }
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  if (content.compare(0, planLine.size(), planLine) != 0) {
    planMatches = false;
    return;
  }
  std::size_t kept = planLine.size();
  for (;;) {
    const std::size_t end = content.find('\n', kept);
    if (end == std::string::npos || !row(std::string_view(content).substr(kept, end - kept))) break;
    kept = end + 1;
  }
  fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd_ < 0) ThrowFileError(errno);
  if (::ftruncate(fd_, static_cast<off_t>(kept)) != 0 ||
      ::lseek(fd_, static_cast<off_t>(kept), SEEK_SET) < 0) {
    ThrowFileError(errno);
  }
  SyncData(fd_);
}

Journal::~Journal() {
  if (fd_ >= 0) ::close(fd_);
}

void Journal::Start(const std::string& planLine) {
  CheckFileName(path_);
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) ThrowFileError(errno);
  WriteAll(fd_, planLine);
  SyncData(fd_);
  SyncFolderOf(path_);
}

void Journal::Append(std::string_view rows) {
  WriteAll(fd_, rows);
  SyncData(fd_);
}

void Journal::Remove() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  static_cast<void>(::unlink(path_.c_str()));
}

}  // namespace tessaline
