#pragma once

// What a provenance file says of the program that made it and of the machine it ran on.

#include <string>

namespace tessaline {

// The version of the project, as CMake's project() gives it: "0.1.0".
std::string ProgramVersion();
// The source commit the program was configured from (git rev-parse HEAD at configure time, or
// TESSALINE_SOURCE_COMMIT), "unknown" when it was not built from a clone.
std::string SourceCommit();
// The number type the model computes with: "x87" (the processor's long double) or "soft" (the
// software type of the same bits).
std::string NumberType();

// The machine, as information: two runs on other machines give the same bits all the same.
struct MachineInfo {
  std::string processor;        // the model name of /proc/cpuinfo, with uname's machine
  std::string operatingSystem;  // PRETTY_NAME of /etc/os-release, with uname's kernel
};
MachineInfo ThisMachine();

}  // namespace tessaline
