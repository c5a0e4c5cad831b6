// Runs a command and prints its peak resident memory, as the kernel counted it for the
// child process (ru_maxrss of wait4), so that the figure covers the whole run up to exit.
// Usage: peak_memory COMMAND [ARGUMENTS...]
// Prints "peak_kib N" on its own line to standard error after the command's own output;
// the command's standard output and error pass through. The exit status is the command's
// (128 + the signal number if a signal ended it, 127 if it could not be started).
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: peak_memory COMMAND [ARGUMENTS...]\n");
    return 2;
  }
  const pid_t child = fork();
  if (child < 0) {
    std::fprintf(stderr, "peak_memory: fork: %s\n", std::strerror(errno));
    return 127;
  }
  if (child == 0) {
    execvp(argv[1], argv + 1);
    std::fprintf(stderr, "peak_memory: %s: %s\n", argv[1], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "peak_memory: wait4: %s\n", std::strerror(errno));
      return 127;
    }
  }
  // On Linux ru_maxrss is in kibibytes.
  std::fprintf(stderr, "peak_kib %ld\n", usage.ru_maxrss);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 127;
}
