#include "run_support.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace tessaline::testing {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  std::string name = (fs::temp_directory_path() / "tessaline-run-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error(std::strerror(errno));
  path_ = name;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string ContentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void MakeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
  if (!out.good()) throw std::runtime_error("cannot write " + path);
}

std::string Sha256Sum(const std::string& path) {
  // The path is handed over as an argument, never through a shell.
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::execlp("sha256sum", "sha256sum", "--", path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("sha256sum " + path + " failed");
  return text.substr(0, text.find(' '));
}

JsonValue SidecarOf(const std::string& output) {
  const std::string path = output + ".provenance.json";
  if (!fs::exists(path)) throw std::runtime_error("no sidecar " + path);
  return ReadJson(ContentOf(path));
}

std::string MemberText(const JsonValue& value, const std::vector<std::string>& names) {
  const JsonValue* at = &value;
  for (const std::string& name : names) {
    at = at->Member(name);
    if (at == nullptr) return "(none)";
  }
  return at->text;
}

namespace {

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// The descriptor that the child's standard error goes to and the one the test reads.
struct ErrorChannel {
  int childEnd = -1;
  int readEnd = -1;
};

ErrorChannel OpenErrorChannel(ErrorStream kind) {
  ErrorChannel channel;
  if (kind == ErrorStream::Pipe) {
    int ends[2];
    Check(::pipe2(ends, O_CLOEXEC) == 0, "pipe");
    channel.readEnd = ends[0];
    channel.childEnd = ends[1];
    return channel;
  }
  channel.readEnd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  Check(channel.readEnd >= 0, "posix_openpt");
  Check(::grantpt(channel.readEnd) == 0 && ::unlockpt(channel.readEnd) == 0, "unlockpt");
  channel.childEnd = ::open(::ptsname(channel.readEnd), O_RDWR | O_NOCTTY | O_CLOEXEC);
  Check(channel.childEnd >= 0, "open pseudo-terminal");
  return channel;
}

}  // namespace

std::string RunPath() { return TESSALINE_RUN_PATH; }

ProgramResult RunProgram(const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& overrides, ErrorStream error) {
  return RunProgramAt(TESSALINE_RUN_PATH, arguments, overrides, error);
}

ProgramResult RunProgramAt(const std::string& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& overrides,
                           ErrorStream error) {
  return StartedProgram(program, arguments, overrides, error).Finish();
}

StartedProgram::StartedProgram(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::map<std::string, std::string>& overrides,
                               ErrorStream error, const std::optional<UserIds>& user) {
  std::vector<std::string> strings{program};
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    if (overrides.count(entry.substr(0, entry.find('='))) == 0) environment.push_back(entry);
  }
  for (const auto& [name, value] : overrides) environment.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& s : environment) envp.push_back(s.data());
  envp.push_back(nullptr);

  // Standard input is a pipe with no writer: the program reads its end at once.
  int in[2], out[2];
  Check(::pipe2(in, O_CLOEXEC) == 0 && ::pipe2(out, O_CLOEXEC) == 0, "pipe");
  const ErrorChannel err = OpenErrorChannel(error);
  sigset_t none;
  sigemptyset(&none);

  // Between fork and exec the child makes only async-signal-safe calls: the test may have
  // other threads running.
  pid_ = ::fork();
  Check(pid_ >= 0, "fork");
  if (pid_ == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err.childEnd, STDERR_FILENO);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (user && (::setgroups(0, nullptr) != 0 || ::setgid(user->gid) != 0 ||
                 ::setuid(user->uid) != 0)) {
      static constexpr char kMessage[] = "cannot change the user\n";
      static_cast<void>(::write(STDERR_FILENO, kMessage, sizeof kMessage - 1));
      ::_exit(126);
    }
    ::execve(argv[0], argv.data(), envp.data());
    static constexpr char kMessage[] = "cannot start the program\n";
    static_cast<void>(::write(STDERR_FILENO, kMessage, sizeof kMessage - 1));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(in[1]);
  ::close(out[1]);
  ::close(err.childEnd);
  outFd_ = out[0];
  errFd_ = err.readEnd;
}

StartedProgram::~StartedProgram() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (outFd_ >= 0) ::close(outFd_);
  if (errFd_ >= 0) ::close(errFd_);
}

void StartedProgram::Signal(int signal) const { Check(::kill(pid_, signal) == 0, "kill"); }

bool StartedProgram::WaitUntilStopped(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    siginfo_t info{};
    Check(::waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WEXITED | WNOWAIT | WNOHANG) == 0,
          "waitid");
    if (info.si_pid == pid_) return info.si_code == CLD_STOPPED;
    ::usleep(2000);
  }
  return false;
}

ProgramResult StartedProgram::Finish(std::optional<std::chrono::milliseconds> limit) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + limit.value_or(std::chrono::milliseconds(0));
  // Both streams are read as they come, so neither can fill up and stall the program.
  ProgramResult result;
  std::array<pollfd, 2> streams{{{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}}};
  std::array<std::string*, 2> into{&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    int wait = -1;
    if (limit && !result.killedForTime) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      wait = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
    }
    const int ready = ::poll(streams.data(), streams.size(), wait);
    Check(ready >= 0 || errno == EINTR, "poll");
    if (ready == 0) {
      // Still running at the limit: killed, so that a hang fails the test instead of it.
      ::kill(pid_, SIGKILL);
      result.killedForTime = true;
      continue;
    }
    for (std::size_t k = 0; k < streams.size(); ++k) {
      if (streams[k].fd < 0 || streams[k].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(streams[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[k]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // A pseudo-terminal reports EIO once the program has closed its end.
        ::close(streams[k].fd);
        streams[k].fd = -1;
        --open;
      }
    }
  }
  outFd_ = errFd_ = -1;
  int status = 0;
  Check(::waitpid(pid_, &status, 0) == pid_, "waitpid");
  pid_ = -1;
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace tessaline::testing
