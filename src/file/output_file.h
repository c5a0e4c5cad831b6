#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaline {

// The system calls that an OutputFile writes and flushes with. A null member means the real
// ::write or ::fsync; tests put in their own to make a save fail with a chosen errno, part-way
// or at the flush.
struct FileWriteCalls {
  ssize_t (*write)(int fd, const void* data, std::size_t size) = nullptr;
  int (*fsync)(int fd) = nullptr;
};

// A file that appears under its name only once it is complete: the bytes go to a temporary
// file in the target's folder, which Commit flushes and renames over the target. A file that
// is never committed is removed, so a failure or an early exit leaves nothing half-written.
// One case is not atomic: an existing regular file that may be written, in a folder that may not
// (so no temporary file can be made there), is emptied and written in place, and a failure
// leaves it written only as far as the write got.
// Failures throw TessalineError with the file message ("File not found", "Disk full" ...).
class OutputFile {
 public:
  // Creates the temporary file, or, when the folder cannot take one but the target is a
  // regular file that may be written, opens the target itself and empties it; anything else
  // that cannot take the target fails here. A replaced file keeps its permission bits, a new
  // one gets 0666 less the umask, and a symbolic link keeps pointing at the file it names.
  explicit OutputFile(const std::string& path, const FileWriteCalls& calls = {});
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  void Write(std::string_view bytes);
  // Flushes and closes, then renames the temporary file over the target; a file written in
  // place is complete once flushed and closed.
  void Commit();

 private:
  void Discard();
  // `found` is what stat gave for the target before the temporary file was tried.
  void OpenInPlace(const struct stat& found);

  std::string target_;  // the file replaced: the path, or what a symbolic link names
  std::string temporary_;
  int fd_ = -1;
  bool in_place_ = false;  // writing the target itself, with no temporary file
  ssize_t (*write_)(int, const void*, std::size_t);
  int (*fsync_)(int);
};

}  // namespace tessaline
