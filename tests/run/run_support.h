#pragma once

// What the tests of the batch runner share: a scratch folder per test, files in it, and the
// real tessaline-run started as a shell would start it.

#include <map>
#include <string>
#include <vector>

#include "file/taon_record.h"

namespace tessaline::testing {

// A fresh folder, removed with everything in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  // The names in the folder, hidden ones (temporary files) included, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

std::string ContentOf(const std::string& path);
void MakeFile(const std::string& path, const std::string& content);

// What a finished program left: its exit status and everything it wrote.
struct ProgramResult {
  int exitStatus = -1;
  std::string out;
  std::string err;
};

enum class ErrorStream { Pipe, Terminal };

// Runs tessaline-run with the arguments and the environment with `overrides` set on top.
// With ErrorStream::Terminal its standard error is a pseudo-terminal.
ProgramResult RunProgram(const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& overrides = {},
                         ErrorStream error = ErrorStream::Pipe);

// The same for another program, named by its path.
ProgramResult RunProgramAt(const std::string& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& overrides = {},
                           ErrorStream error = ErrorStream::Pipe);

}  // namespace tessaline::testing
