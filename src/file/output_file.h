#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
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
// What stands at the path decides how it is written:
// - a regular file, or nothing: replaced by the temporary file; a replaced file keeps its
//   permission bits, a new one gets 0666 less the umask;
// - a symbolic link: the file it names is written so, and the link stays; a dangling link
//   gets the file it names created;
// - a FIFO or a character device: written as a stream, opened only when the first bytes go
//   out (a FIFO that nothing reads then is refused, not waited on);
// - a folder, or anything else: refused, and never renamed over.
// One case is not atomic: an existing regular file that may be written, in a folder that may
// not (so no temporary file can be made there), is written in place. It is emptied only when
// the first bytes go out, so an output that is checked and then never written keeps what it
// held; a failure after that leaves it written only as far as the write got.
// Failures throw FileError ("File not found", "Disk full" ...).
class OutputFile {
 public:
  // Checks the target and creates the temporary file; nothing at the path itself changes.
  explicit OutputFile(const std::string& path, const FileWriteCalls& calls = {});
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  void Write(std::string_view bytes);
  // Flushes and closes, then renames the temporary file over the target; a file written in
  // place or a stream is complete once flushed and closed.
  void Commit();

 private:
  enum class Way { Replace, InPlace, Stream };

  // Opens the target itself, for a write in place or a stream, the first time bytes go out.
  void OpenTarget();
  void Discard();

  Way way_ = Way::Replace;
  std::string target_;  // the file written: the path, or what a symbolic link names
  std::string temporary_;
  struct stat found_ {};  // the target as first looked at, for in place and streams
  int fd_ = -1;
  bool targetOpened_ = false;  // OpenTarget has been tried
  ssize_t (*write_)(int, const void*, std::size_t);
  int (*fsync_)(int);
};

// The name that a path of no existing file creates: the path itself, or, through a chain of
// symbolic links whose last one dangles, the name that last link gives. Throws FileError for
// a loop.
std::string CreatedPath(std::string path);

// Removes the temporary files that outputs of processes which no longer run left in
// `folder`, for the targets whose name (without the folder, cut to its first 200 characters
// as a temporary file's name holds it) `ours` takes: what a process killed before its Commit
// leaves behind. A file of a process that still runs, on this machine, is kept.
void RemoveStaleTemporaries(const std::string& folder,
                            const std::function<bool(std::string_view name)>& ours);

// The same for the one output at `path`: the temporary files of the file an OutputFile at that
// path would write, through symbolic links. A path that resolves to nothing has none.
void RemoveStaleTemporariesOf(const std::string& path);

}  // namespace tessaline
