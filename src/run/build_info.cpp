#include "run/build_info.h"

#include <sys/utsname.h>

#include <string_view>

#include "file/input_file.h"
#include "numeric/error.h"
#include "source_commit.h"  // made by src/run/source_commit.cmake at every build

#if !defined(TESSALINE_VERSION) || !defined(TESSALINE_COMMIT)
#error "CMake defines TESSALINE_VERSION and source_commit.h TESSALINE_COMMIT for this file"
#endif

namespace tessaline {

namespace {

// The value of the first line "NAME<separator>value" of a file, trimmed of spaces and quotes;
// empty when the file cannot be read or has no such line.
std::string ValueIn(const std::string& path, std::string_view name, char separator) {
  std::string content;
  try {
    content = ReadWholeFile(path);
  } catch (const TessalineError&) {
    return "";
  }
  std::string_view rest = content;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const std::size_t at = line.find(separator);
    if (at == std::string_view::npos) continue;
    std::string_view key = line.substr(0, at);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    if (key != name) continue;
    std::string_view value = line.substr(at + 1);
    const auto trimmed = [](char c) { return c == ' ' || c == '\t' || c == '"' || c == '\''; };
    while (!value.empty() && trimmed(value.front())) value.remove_prefix(1);
    while (!value.empty() && trimmed(value.back())) value.remove_suffix(1);
    return std::string(value);
  }
  return "";
}

}  // namespace

std::string ProgramVersion() { return TESSALINE_VERSION; }

std::string SourceCommit() { return TESSALINE_COMMIT; }

std::string NumberType() {
#if defined(TESSALINE_SOFT_EXTENDED)
  return "soft";
#else
  return "x87";
#endif
}

MachineInfo ThisMachine() {
  // Read once: a program saving many files asks each time, and the answer does not change.
  static const MachineInfo machine = [] {
    struct utsname names {};
    const bool named = ::uname(&names) == 0;
    const std::string kind = named ? names.machine : "unknown";
    const std::string kernel = named ? std::string(names.sysname) + " " + names.release : "unknown";
    const std::string model = ValueIn("/proc/cpuinfo", "model name", ':');
    const std::string system = ValueIn("/etc/os-release", "PRETTY_NAME", '=');
    return MachineInfo{model.empty() ? kind : model + " (" + kind + ")",
                       system.empty() ? kernel : system + ", " + kernel};
  }();
  return machine;
}

}  // namespace tessaline
