#pragma once

// What the tests of the batch runner share: a scratch folder per test, files in it, and the
// real tessaline-run started as a shell would start it.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "file/json_text.h"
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

// The SHA-256 of a file's bytes as sha256sum(1), run for real, gives it.
std::string Sha256Sum(const std::string& path);
// The sidecar beside an output, PATH.provenance.json, read as JSON; it must be there.
JsonValue SidecarOf(const std::string& output);
// A member of a JSON object by its path of names ("output", "sha256"), as text: a string's
// bytes or a number's digits; "(none)" when it is not there.
std::string MemberText(const JsonValue& value, const std::vector<std::string>& names);

// What a finished program left: its exit status and everything it wrote.
struct ProgramResult {
  int exitStatus = -1;  // 128 + N for a program that signal N ended, as a shell gives it
  std::string out;
  std::string err;
  bool killedForTime = false;  // it was still running at the time limit and was killed
};

enum class ErrorStream { Pipe, Terminal };

// The user and group a program is started as, instead of the test's own.
struct UserIds {
  uid_t uid;
  gid_t gid;
};

// A program started and left running, with SIGINT and SIGTERM at their default actions
// whatever the test's are; a program never finished is killed when the object goes.
class StartedProgram {
 public:
  StartedProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& overrides = {},
                 ErrorStream error = ErrorStream::Pipe,
                 const std::optional<UserIds>& user = std::nullopt);
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  pid_t pid() const { return pid_; }
  void Signal(int signal) const;
  // Waits up to `limit` for the program to stop (SIGSTOP); false when it ended or did not
  // stop by then. It stays waitable, for Finish.
  bool WaitUntilStopped(std::chrono::milliseconds limit);
  // Reads what it writes until it ends, and waits for it; one still running after `limit`
  // is killed with SIGKILL and says so in killedForTime.
  ProgramResult Finish(std::optional<std::chrono::milliseconds> limit = std::nullopt);

 private:
  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
};

// The path of tessaline-run, as RunProgram starts it.
std::string RunPath();

// Runs tessaline-run with the arguments and the environment with `overrides` set on top.
// With ErrorStream::Terminal its standard error is a pseudo-terminal.
ProgramResult RunProgram(const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& overrides = {},
                         ErrorStream error = ErrorStream::Pipe);

// The same for another program, named by its path.
ProgramResult RunProgramAt(const std::string& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& overrides = {},
                           ErrorStream error = ErrorStream::Pipe);

// The arguments with `more` after them.
inline std::vector<std::string> With(std::vector<std::string> arguments,
                                     const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

}  // namespace tessaline::testing
