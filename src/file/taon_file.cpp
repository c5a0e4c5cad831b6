#include "file/taon_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "model/error.h"

namespace tessaline {

namespace {

[[noreturn]] void ThrowFileError(int error_number) {
  throw TessalineError(FileErrorMessage(error_number));
}

// A name the system cannot be given at all: empty, or cut short by a NUL byte.
void CheckName(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) ThrowFileError(EINVAL);
}

// Closes a file whose failure is being reported already; its own error would only hide it.
void CloseQuietly(int fd) { static_cast<void>(::close(fd)); }

// The first part of the temporary file's base name is cut here, so that the suffix added
// to a long but valid target name never makes the temporary name too long (NAME_MAX 255).
constexpr std::size_t kTemporaryBaseLength = 200;
constexpr int kTemporaryNameTries = 100;

// The file that a save replaces: the path itself, or the file that a symbolic link names,
// so that saving through a link updates the linked file and keeps the link.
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

std::string FileErrorMessage(int error_number) {
  switch (error_number) {
    case ENOENT:
      return kFileNotFoundMessage;
    case ENAMETOOLONG:
    case EINVAL:
      return kInvalidFilenameMessage;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFilesMessage;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kFileAccessDeniedMessage;
    case ENOSPC:
    case EDQUOT:
      return kDiskFullMessage;
    default:
      return "I/O error " + std::to_string(error_number);
  }
}

TaonRecord ReadTaonFile(const std::string& path) {
  CheckName(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowFileError(errno);

  // Read into a record of its own, so that a failed read hands back nothing half-read.
  TaonRecord record;
  std::size_t done = 0;
  while (done < kTaonRecordSize) {
    const ssize_t n = ::read(fd, record.bytes.data() + done, kTaonRecordSize - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      CloseQuietly(fd);
      throw TessalineError(kReadBeyondEndMessage);
    } else if (errno != EINTR) {
      const int error_number = errno;  // a folder fails here, with EISDIR
      CloseQuietly(fd);
      ThrowFileError(error_number);
    }
  }
  // On Linux the descriptor is released even when close reports EINTR.
  if (::close(fd) != 0 && errno != EINTR) ThrowFileError(errno);
  return record;
}

void WriteTaonFile(const std::string& path, const TaonRecord& record) {
  WriteTaonFile(path, record, FileWriteCalls{});
}

void WriteTaonFile(const std::string& path, const TaonRecord& record, const FileWriteCalls& calls) {
  CheckName(path);
  const auto write_call = calls.write != nullptr ? calls.write : ::write;
  const auto fsync_call = calls.fsync != nullptr ? calls.fsync : ::fsync;

  // An existing file must be one that could be written in place; its permission bits carry
  // over to the file that replaces it.
  std::optional<mode_t> kept_mode;
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) ThrowFileError(EISDIR);
    if (::access(path.c_str(), W_OK) != 0) ThrowFileError(errno);
    kept_mode = status.st_mode & 0777;
  } else if (errno != ENOENT) {
    ThrowFileError(errno);
  } else if (path.back() == '/') {
    ThrowFileError(EISDIR);  // names a folder, as creating it would say
  }

  const std::string target = ReplacedFile(path);
  const std::size_t slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1);

  // A name of the target's own in its folder, so that the rename never crosses file systems.
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = folder + "." + base.substr(0, kTemporaryBaseLength) + "." +
                std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
    // 0666 lets the umask decide the bits of a new file, as for any file the program makes.
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt + 1 == kTemporaryNameTries)) ThrowFileError(errno);
  }

  const auto fail = [&](int error_number) {
    if (fd >= 0) CloseQuietly(fd);
    static_cast<void>(::unlink(temporary.c_str()));
    ThrowFileError(error_number);
  };

  // Best effort: a file system that keeps no permission bits must not stop the save.
  if (kept_mode) static_cast<void>(::fchmod(fd, *kept_mode));

  std::size_t done = 0;
  while (done < kTaonRecordSize) {
    const ssize_t n = write_call(fd, record.bytes.data() + done, kTaonRecordSize - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      fail(ENOSPC);  // a write that makes no progress has run out of room
    } else if (errno != EINTR) {
      fail(errno);
    }
  }
  while (fsync_call(fd) != 0) {
    if (errno != EINTR) fail(errno);
  }
  const int closed = ::close(fd);
  const int close_error = errno;
  fd = -1;
  if (closed != 0 && close_error != EINTR) fail(close_error);
  if (::rename(temporary.c_str(), target.c_str()) != 0) fail(errno);
}

}  // namespace tessaline
