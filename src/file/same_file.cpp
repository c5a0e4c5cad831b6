#include "file/same_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace tessaline {

namespace {

// Absolute, with links and dot parts resolved as far as they exist.
// Absolute first: weakly_canonical leaves a relative name of no existing file relative.
std::filesystem::path PlaceOf(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return std::filesystem::path(path).lexically_normal();
  const std::filesystem::path place = std::filesystem::weakly_canonical(absolute, error);
  return error || place.empty() ? absolute.lexically_normal() : place;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  struct stat first {}, second {};
  const bool firstExists = ::stat(a.c_str(), &first) == 0;
  const bool secondExists = ::stat(b.c_str(), &second) == 0;
  if (firstExists && secondExists) return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  if (firstExists != secondExists) return false;
  return PlaceOf(a) == PlaceOf(b);
}

}  // namespace tessaline
