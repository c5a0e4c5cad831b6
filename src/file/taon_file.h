#pragma once

#include <string>

#include "file/file_error.h"
#include "file/output_file.h"
#include "file/taon_record.h"

namespace tessaline {

// Reads the first 576 bytes of a taon file; a longer file is accepted, and anything but a
// regular file is refused without waiting on it. Throws FileError on any failure.
TaonRecord ReadTaonFile(const std::string& path);

// Writes the record as the whole content of the file, through a temporary file in the same
// folder that is renamed over the target only once written and flushed, so a failure leaves
// an existing file as it was; OutputFile says what becomes of each kind of file at the path.
// Throws FileError on any failure. The calls are the system's, unless a
// test makes them fail.
void WriteTaonFile(const std::string& path, const TaonRecord& record,
                   const FileWriteCalls& calls = {});

}  // namespace tessaline
