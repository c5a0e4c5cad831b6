#pragma once

#include <string>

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

// Throws TessalineError with the message for the error number.
[[noreturn]] void ThrowFileError(int error_number);

// Refuses, as the system would with EINVAL, a name it cannot be given at all: empty, or cut
// short by a NUL byte.
void CheckFileName(const std::string& path);

}  // namespace tessaline
