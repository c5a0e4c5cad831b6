#pragma once

#include <string>

namespace tessaline {

// Opens a file for reading without waiting on a FIFO that nothing writes, and refuses what is
// not a regular file: a folder with EISDIR, a FIFO, a device or a socket as FileKind::NotAFile.
// Returns the descriptor, which the caller closes. Throws FileError.
int OpenRegularFile(const std::string& path);

// The whole content of a regular file. Throws FileError.
std::string ReadWholeFile(const std::string& path);

}  // namespace tessaline
