#include "run_support.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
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

ProgramResult RunProgram(const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& overrides, ErrorStream error) {
  return RunProgramAt(TESSALINE_RUN_PATH, arguments, overrides, error);
}

ProgramResult RunProgramAt(const std::string& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& overrides,
                           ErrorStream error) {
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

  int out[2];
  Check(::pipe2(out, O_CLOEXEC) == 0, "pipe");
  const ErrorChannel err = OpenErrorChannel(error);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.childEnd, STDERR_FILENO);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err.childEnd);
  if (spawned != 0) throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(spawned));

  // Both streams are read as they come, so neither can fill up and stall the program.
  ProgramResult result;
  std::array<pollfd, 2> streams{{{out[0], POLLIN, 0}, {err.readEnd, POLLIN, 0}}};
  std::array<std::string*, 2> into{&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    Check(::poll(streams.data(), streams.size(), -1) >= 0 || errno == EINTR, "poll");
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
  int status = 0;
  Check(::waitpid(pid, &status, 0) == pid, "waitpid");
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace tessaline::testing
