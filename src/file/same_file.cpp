#include "file/same_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace tessaline {

namespace {

// Absolute, with links and dot parts resolved as far as they exist.
std::filesystem::path PlaceOf(const std::string& path) {
  std::error_code error;
  std::filesystem::path place = std::filesystem::weakly_canonical(path, error);
  if (!error && !place.empty()) return place;
  place = std::filesystem::absolute(path, error);
  return error ? std::filesystem::path(path).lexically_normal() : place.lexically_normal();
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
