#pragma once

#include <string>

#include "file/output_file.h"
#include "file/taon_record.h"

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

// Reads the first 576 bytes of a taon file; a longer file is accepted. Throws
// TessalineError with the file message on any failure.
TaonRecord ReadTaonFile(const std::string& path);

// Writes the record as the whole content of the file, through a temporary file in the same
// folder that is renamed over the target only once written and flushed, so a failure leaves
// an existing file as it was. A replaced file keeps its permission bits, a new one gets 0666
// less the umask, and a symbolic link keeps pointing at the file it names. Throws
// TessalineError with the file message on any failure.
void WriteTaonFile(const std::string& path, const TaonRecord& record);

// WriteTaonFile through the given calls.
void WriteTaonFile(const std::string& path, const TaonRecord& record, const FileWriteCalls& calls);

}  // namespace tessaline
