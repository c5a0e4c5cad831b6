#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaline {

// Opens the regular file at `path` for reading and appending, created when `create` is set,
// and locks it for this process alone: a journal that one run writes at a time. What is not a
// regular file is refused before it is opened (a folder with EISDIR, anything else as
// FileKind::NotAFile), so no device sees an open, and O_NONBLOCK with a check after the open
// keeps one put there in between from being waited on. A file another process holds is
// refused as "another PROGRAM is writing PATH". Returns the descriptor, which the caller
// closes, or -1 for a missing file when not `create`. Throws FileError or TessalineError.
int OpenLockedFile(const std::string& path, bool create, std::string_view program);

// The first `most` bytes of the file open at `fd` (all of it when shorter), read from its start
// whatever its offset. Throws FileError.
std::string ReadFromStart(int fd, std::size_t most);

}  // namespace tessaline
