#pragma once

#include <exception>
#include <string>

#include "numeric/error.h"

namespace tessaline {

// The messages of failed file operations.
inline constexpr const char* kFileNotFoundMessage = "File not found";
inline constexpr const char* kInvalidFilenameMessage = "Invalid filename";
inline constexpr const char* kTooManyOpenFilesMessage = "Too many open files";
inline constexpr const char* kFileAccessDeniedMessage = "File access denied";
inline constexpr const char* kReadBeyondEndMessage = "Read beyond end of file";
inline constexpr const char* kDiskFullMessage = "Disk full";

// The message for a system error number; "I/O error %d" for any without its own.
std::string FileErrorMessage(int error_number);

// What is at a path that a file operation does not take, beyond the system's error number.
enum class FileKind {
  Any,        // the error number says it all
  NotAFile,   // a FIFO, a device or a socket where a regular file is needed
  NotAFolder, // something else where a folder is needed
  NoReader,   // a FIFO that nothing reads, which a write would wait on for ever
};

// A failed file operation. what() is the window's message for the error number ("File access
// denied" for a path of the wrong kind); FileFailure words it for the command lines.
class FileError : public TessalineError {
 public:
  explicit FileError(int error_number, FileKind kind = FileKind::Any);
  int error_number() const { return error_number_; }
  FileKind kind() const { return kind_; }

 private:
  int error_number_;
  FileKind kind_;
};

// Throws FileError with the message for the error number.
[[noreturn]] void ThrowFileError(int error_number);

// Refuses, as the system would with EINVAL, a name it cannot be given at all: empty, or cut
// short by a NUL byte.
void CheckFileName(const std::string& path);

// A path as messages show it: '' for the empty one, which would otherwise leave nothing.
std::string ShownPath(const std::string& path);

// A failure of the file at `path` as the runner, the sweep and Python say it: "PATH is a
// folder", "PATH is not a file", "PATH is not a folder", "PATH is a loop of symbolic links",
// "PATH has no reader" where the window's message would not say what happened, otherwise
// "PATH: " and the window's message. An empty path is written ''.
std::string FileFailure(const std::string& path, const std::exception& error);

}  // namespace tessaline
