#include "file/taon_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "file/input_file.h"
#include "numeric/error.h"

namespace tessaline {

namespace {

// Closes a file whose failure is being reported already; its own error would only hide it.
void CloseQuietly(int fd) { static_cast<void>(::close(fd)); }

}  // namespace

TaonRecord ReadTaonFile(const std::string& path) {
  const int fd = OpenRegularFile(path);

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
      const int error_number = errno;
      CloseQuietly(fd);
      ThrowFileError(error_number);
    }
  }
  // On Linux the descriptor is released even when close reports EINTR.
  if (::close(fd) != 0 && errno != EINTR) ThrowFileError(errno);
  return record;
}

void WriteTaonFile(const std::string& path, const TaonRecord& record, const FileWriteCalls& calls) {
  OutputFile file(path, calls);
  file.Write(std::string_view(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size()));
  file.Commit();
}

}  // namespace tessaline
