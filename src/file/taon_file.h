#pragma once

#include <string>

#include "file/file_error.h"
#include "file/output_file.h"
#include "file/taon_record.h"

namespace tessaline {

// Reads the first 576 bytes of a taon file; a longer file is accepted. Throws
// TessalineError with the file message on any failure.
TaonRecord ReadTaonFile(const std::string& path);

// Writes the record as the whole content of the file, through a temporary file in the same
// folder that is renamed over the target only once written and flushed, so a failure leaves
// an existing file as it was. A replaced file keeps its permission bits, a new one gets 0666
// less the umask, and a symbolic link keeps pointing at the file it names. Throws
// TessalineError with the file message on any failure. The calls are the system's, unless a
// test makes them fail.
void WriteTaonFile(const std::string& path, const TaonRecord& record,
                   const FileWriteCalls& calls = {});

}  // namespace tessaline
