#include "sweep/sweep_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "file/file_error.h"
#include "file/locked_file.h"
#include "numeric/error.h"
#include "sweep/sweep_table.h"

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

Journal::Journal(const std::string& path, const std::string& header,
                 const std::function<void(std::string_view held)>& replacing)
    : path_(path) {
  CheckFileName(path_);
  OpenLocked(O_CREAT);
  try {
    if (replacing) replacing(ReadAll(kReplacedShown));
    Start(header);
  } catch (...) {
    ::close(std::exchange(fd_, -1));
    throw;
  }
}

Journal::Journal(const std::string& path, const std::string& header,
                 const std::function<void(std::string_view line, std::int64_t lineNumber)>& row,
                 bool& planMatches)
    : path_(path) {
  planMatches = true;
  CheckFileName(path_);
  if (!OpenLocked(0)) {
    OpenLocked(O_CREAT);
    Start(header);
    return;
  }
  // Read only once the lock is held, so no other sweep is writing it.
  const std::string content = ReadAll(std::string::npos);
  const std::string planLine = header.substr(0, header.find('\n') + 1);
  // A journal cut off while its plan line was first written holds no row: it starts anew.
  if (content.size() < planLine.size() && planLine.compare(0, content.size(), content) == 0) {
    Start(header);
    return;
  }
  if (content.compare(0, planLine.size(), planLine) != 0) {
    planMatches = false;
    ::close(std::exchange(fd_, -1));
    return;
  }
  std::size_t kept = planLine.size();
  std::int64_t lineNumber = 2;
  // The description line, which a row never is: a row begins with its run number.
  if (const std::size_t end = content.find('\n', kept);
      end != std::string::npos && content.compare(kept, 2, "# ") == 0) {
    kept = end + 1;
    ++lineNumber;
  }
  for (std::size_t end; (end = RowEnd(content, kept)) != std::string::npos; kept = end + 1) {
    row(std::string_view(content).substr(kept, end - kept), lineNumber);
    // A quoted line break inside a row counts as a line of the file, as an editor shows it.
    lineNumber += 1 + std::count(content.begin() + static_cast<std::ptrdiff_t>(kept),
                                 content.begin() + static_cast<std::ptrdiff_t>(end), '\n');
  }
  // Opened for appending: the rows to come follow the last line taken.
  if (::ftruncate(fd_, static_cast<off_t>(kept)) != 0) ThrowFileError(errno);
  SyncData(fd_);
}

Journal::~Journal() {
  if (fd_ >= 0) ::close(fd_);
}

bool Journal::OpenLocked(int create) {
  fd_ = OpenLockedFile(path_, create != 0, "tessaline-sweep");
  return fd_ >= 0;
}

std::string Journal::ReadAll(std::size_t most) const { return ReadFromStart(fd_, most); }

void Journal::Start(const std::string& header) {
  if (::ftruncate(fd_, 0) != 0) ThrowFileError(errno);
  WriteAll(fd_, header);
  SyncData(fd_);
  SyncFolderOf(path_);
}

void Journal::Append(std::string_view rows) {
  WriteAll(fd_, rows);
  SyncData(fd_);
}

void Journal::Remove() {
  // Unlinked while still locked, so no other sweep takes it up half-way.
  static_cast<void>(::unlink(path_.c_str()));
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

}  // namespace tessaline
