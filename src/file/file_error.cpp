/*
 * Maps errno values to the program's fixed message texts, several codes sharing one, and sends a
 * bad path name through the same mapping as a failed system call.
 */
#include "file/file_error.h"

#include <cerrno>

#include "model/error.h"

namespace tessaline {

std::string FileErrorMessage(int error_number) {
  switch (error_number) {
    case ENOENT:
      return kFileNotFoundMessage;
    case ENAMETOOLONG:
    case EINVAL:
      return kInvalidFilenameMessage;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFilesMessage;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kFileAccessDeniedMessage;
    case ENOSPC:
    case EDQUOT:
      return kDiskFullMessage;
    default:
      // EBADF, thrown by a Write after Commit, ends here: "I/O error 9" on Linux.
      return "I/O error " + std::to_string(error_number);
  }
}

void ThrowFileError(int error_number) { throw TessalineError(FileErrorMessage(error_number)); }

void CheckFileName(const std::string& path) {
  // Through c_str(), "a\0b" would silently open "a".
  if (path.empty() || path.find('\0') != std::string::npos) ThrowFileError(EINVAL);
}

}  // namespace tessaline
