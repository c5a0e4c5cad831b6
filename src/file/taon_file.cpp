#include "file/taon_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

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
  OutputFile file(path, calls);
  file.Write(std::string_view(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size()));
  file.Commit();
}

}  // namespace tessaline
