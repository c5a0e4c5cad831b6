/*
 * Turns system error numbers into message texts and carries them in an exception. FileError
 * settles its what() text while it is being built, from the number and the kind together, and
 * keeps both so that FileFailure can later pick wording that names the path. CheckFileName raises
 * the same exception for an unusable name without asking the system.
 */
#include "file/file_error.h"

#include <cerrno>

namespace tessaline {

namespace {

// The error number the window's message is given for when the kind of file is at fault.
int WindowErrorNumber(int error_number, FileKind kind) {
  // A kind other than Any gives "File access denied" whatever the number is; error_number() still
  // returns the number that was passed in.
  return kind == FileKind::Any ? error_number : EACCES;
}

}  // namespace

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
      return "I/O error " + std::to_string(error_number);
  }
}

FileError::FileError(int error_number, FileKind kind)
    : TessalineError(FileErrorMessage(WindowErrorNumber(error_number, kind))),
      error_number_(error_number),
      kind_(kind) {}

void ThrowFileError(int error_number) { throw FileError(error_number); }

void CheckFileName(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) ThrowFileError(EINVAL);
}

std::string ShownPath(const std::string& path) { return path.empty() ? "''" : path; }

std::string FileFailure(const std::string& given, const std::exception& error) {
  const std::string path = ShownPath(given);
  // An exception of another type, or a number without wording here, ends at the last line: ENOENT
  // for a.txt gives "a.txt: File not found".
  const auto* file = dynamic_cast<const FileError*>(&error);
  if (file != nullptr) {
    switch (file->kind()) {
      case FileKind::NotAFile:
        return path + " is not a file";
      case FileKind::NotAFolder:
        return path + " is not a folder";
      case FileKind::NoReader:
        return path + " has no reader";
      case FileKind::Any:
        if (file->error_number() == EISDIR) return path + " is a folder";
        if (file->error_number() == ELOOP) return path + " is a loop of symbolic links";
        if (file->error_number() == ENOTDIR) return path + ": a name on its way is not a folder";
        break;
    }
  }
  return path + ": " + error.what();
}

}  // namespace tessaline
