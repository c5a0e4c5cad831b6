// The real tessaline-run against every kind of thing that can stand at the path of an output
// or an input, and stopped by a signal: what is written, what is refused with which message,
// and that nothing else at those paths changes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "run_support.h"

namespace tessaline {
namespace {

namespace fs = std::filesystem;
using testing::ContentOf;
using testing::MakeFile;
using testing::ProgramResult;
using testing::RunPath;
using testing::ScratchFolder;
using testing::StartedProgram;
using testing::UserIds;

// A program that has not ended by then hangs: it is killed and the test fails.
constexpr std::chrono::seconds kHang(10);

// The number of the memory devices, and the minors of the ones the tests imitate.
constexpr unsigned kMemoryDevices = 1;
constexpr unsigned kNullDevice = 3;
constexpr unsigned kZeroDevice = 5;
constexpr unsigned kFullDevice = 7;

// The longest run there can be: it goes on until a signal stops it.
const std::string kEndless = "9223372036854775807";

const std::string kOld = "what stood there before\n";

ProgramResult RunWithin(const std::vector<std::string>& arguments,
                        const std::optional<UserIds>& user = std::nullopt) {
  StartedProgram program(RunPath(), arguments, {}, testing::ErrorStream::Pipe, user);
  return program.Finish(kHang);
}

mode_t Umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// A regular file as Describe gives it.
std::string RegularFile(uid_t owner, mode_t permissions, const std::string& content) {
  // The content by its size and hash, so that a failure's message stays short.
  return "file of " + std::to_string(owner) + " with mode " + std::to_string(permissions & 07777) +
         " holding " + std::to_string(content.size()) + " bytes #" +
         std::to_string(std::hash<std::string>{}(content));
}

// What is at a path, without following a link: its kind, a link's text, a device's number,
// a regular file's owner, permissions and content.
std::string Describe(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return "nothing";
  if (S_ISREG(status.st_mode)) return RegularFile(status.st_uid, status.st_mode, ContentOf(path));
  if (S_ISLNK(status.st_mode)) return "link to " + fs::read_symlink(path).string();
  if (S_ISCHR(status.st_mode)) {
    return "device " + std::to_string(::major(status.st_rdev)) + ":" +
           std::to_string(::minor(status.st_rdev));
  }
  if (S_ISFIFO(status.st_mode)) return "fifo";
  if (S_ISDIR(status.st_mode)) {
    return "folder of " + std::to_string(std::distance(fs::directory_iterator(path), {})) +
           " entries";
  }
  return "other";
}

// Every entry of a folder, hidden ones (temporary files) included, described.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(folder)) {
    entries[entry.path().filename().string()] = Describe(entry.path().string());
  }
  return entries;
}

// Makes a character device as the system's /dev has it; false when that is refused (it
// takes root).
bool MakeDevice(const std::string& path, unsigned minor) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(kMemoryDevices, minor)) == 0;
}

// The user nobody, for the checks that need a folder its user may not write: root may write
// any. Nothing when the test does not run as root; `skip` says why when it is needed and
// there is none.
std::optional<UserIds> Unprivileged(std::string& skip) {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) {
    skip = "running as root, and there is no user nobody to run as";
    return std::nullopt;
  }
  return UserIds{nobody->pw_uid, nobody->pw_gid};
}

// A folder that its user may not write, holding `names` that they may: made read-only (and
// the files given to nobody when the test is root) until the object goes.
class LockedFolder {
 public:
  LockedFolder(const ScratchFolder& scratch, const std::optional<UserIds>& user,
               const std::vector<std::string>& names)
      : path_(scratch.Path("locked")) {
    fs::create_directory(path_);
    // nobody must reach the scratch folder, which mkdtemp made for its owner alone.
    ::chmod(scratch.Path("").c_str(), 0755);
    for (const std::string& name : names) {
      MakeFile(Path(name), kOld);
      ::chmod(Path(name).c_str(), 0644);
      if (user) {
        EXPECT_EQ(::chown(Path(name).c_str(), user->uid, user->gid), 0) << name;
      }
    }
    ::chmod(path_.c_str(), 0555);
  }
  ~LockedFolder() { ::chmod(path_.c_str(), 0755); }
  LockedFolder(const LockedFolder&) = delete;
  LockedFolder& operator=(const LockedFolder&) = delete;

  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Waits, up to the time a hang is given, for `ready` to hold.
bool Eventually(const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + kHang;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The temporary file that an output to `name` in `folder` is being written to, or "":
// ".NAME.PID-N.tmp", not the one of NAME.provenance.json.
std::string TemporaryOf(const std::string& folder, const std::string& name) {
  std::error_code ignored;
  const std::string lead = "." + name + ".";
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    const std::string file = entry.path().filename().string();
    if (!file.starts_with(lead) || !file.ends_with(".tmp")) continue;
    const std::string number = file.substr(lead.size(), file.size() - lead.size() - 4);
    if (number.find_first_not_of("0123456789-") == std::string::npos) return entry.path();
  }
  return "";
}

// ---- Outputs ----

// An output option and the arguments that make it.
struct OutputOption {
  const char* name;
  std::vector<std::string> extra;  // after the path
};
const OutputOption kOutputs[] = {{"--out", {}}, {"--trace", {"--every", "5"}}, {"--png", {}}};

std::vector<std::string> ShortRunInto(const OutputOption& option, const std::string& path) {
  std::vector<std::string> arguments{"--preset", "Rocket", "--steps", "20", option.name, path};
  arguments.insert(arguments.end(), option.extra.begin(), option.extra.end());
  return arguments;
}

enum class Outcome {
  Written,   // the output's bytes are the content of `written`, a regular file
  Streamed,  // the bytes went into a FIFO or a device; the node stays as it was
  Refused,   // exit status 3 and the message, nothing changed
};

// What stands at the output's path, in a folder that also holds a file "beside" it.
struct Target {
  const char* name;
  // Makes "target" in the folder, with whatever it needs beside it; false when the system
  // refuses (a device, without root).
  std::function<bool(const std::string& folder)> make;
  Outcome outcome;
  const char* written;  // Written: the file that gets the bytes; its sidecar is beside the path
  const char* message;  // Refused: what follows "OPTION PATH"
  bool locked;          // the folder may not be written by the program's user
  bool fifo;            // Streamed into a FIFO, which the test reads
};

TEST(RunFiles, EveryKindOfOutputTargetIsWrittenOrRefusedWithNothingElseChanged) {
  const auto link = [](const char* to) {
    return [to](const std::string& folder) {
      fs::create_symlink(to, folder + "/target");
      return true;
    };
  };
  const auto oldFile = [](const std::string& folder) {
    MakeFile(folder + "/target", kOld);
    return ::chmod((folder + "/target").c_str(), 0640) == 0;
  };
  const Target targets[] = {
      {"regular file", oldFile, Outcome::Written, "target", "", false, false},
      {"missing file", [](const std::string&) { return true; }, Outcome::Written, "target", "",
       false, false},
      {"symbolic link to a file",
       [&](const std::string& folder) {
         MakeFile(folder + "/named", kOld);
         return link("named")(folder);
       },
       Outcome::Written, "named", "", false, false},
      {"dangling symbolic link", link("named"), Outcome::Written, "named", "", false, false},
      {"null device",
       [](const std::string& folder) { return MakeDevice(folder + "/target", kNullDevice); },
       Outcome::Streamed, "", "", false, false},
      {"full device",
       [](const std::string& folder) { return MakeDevice(folder + "/target", kFullDevice); },
       Outcome::Refused, "", ": Disk full", false, false},
      {"FIFO with a reader",
       [](const std::string& folder) { return ::mkfifo((folder + "/target").c_str(), 0644) == 0; },
       Outcome::Streamed, "", "", false, true},
      {"folder",
       [](const std::string& folder) { return fs::create_directory(folder + "/target"); },
       Outcome::Refused, "", " is a folder", false, false},
      {"writable file in a read-only folder", nullptr, Outcome::Written, "target", "", true,
       false},
  };
  std::string noUser;
  const std::optional<UserIds> user = Unprivileged(noUser);
  const mode_t newFile = 0666 & ~Umask();

  for (const OutputOption& option : kOutputs) {
    // The bytes of the output, as a run writes them into a new file.
    ScratchFolder reference;
    const ProgramResult made = RunWithin(ShortRunInto(option, reference.Path("output")));
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    const std::string bytes = ContentOf(reference.Path("output"));
    ASSERT_FALSE(bytes.empty());

    for (const Target& target : targets) {
      SCOPED_TRACE(std::string(option.name) + " onto a " + target.name);
      ScratchFolder scratch;
      std::optional<LockedFolder> locked;
      std::string folder = scratch.Path("place");
      if (target.locked) {
        if (!noUser.empty()) {
          std::printf("skipped %s onto a %s: %s\n", option.name, target.name, noUser.c_str());
          continue;
        }
        locked.emplace(scratch, user,
                       std::vector<std::string>{"target", "beside", "target.provenance.json"});
        folder = locked->path();
      } else {
        fs::create_directory(folder);
        MakeFile(folder + "/beside", kOld);
        if (!target.make(folder)) {
          std::printf("skipped %s onto a %s: mknod is refused (it takes root)\n", option.name,
                      target.name);
          continue;
        }
      }
      const std::string path = folder + "/target";
      const std::map<std::string, std::string> before = Snapshot(folder);
      // A file that is replaced keeps its owner and permissions; a new one is the program's,
      // with the umask's permissions.
      struct stat written {};
      const bool replaced = target.outcome == Outcome::Written &&
                            ::stat((folder + "/" + target.written).c_str(), &written) == 0;

      // The test holds both ends of the FIFO: the program finds a reader, and the bytes wait
      // in the FIFO until the test reads them (the outputs of this short run fit in it).
      int readEnd = -1, writeEnd = -1;
      if (target.fifo) {
        readEnd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        writeEnd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(readEnd, 0) << std::strerror(errno);
        ASSERT_GE(writeEnd, 0) << std::strerror(errno);
      }
      const ProgramResult result =
          RunWithin(ShortRunInto(option, path), target.locked ? user : std::nullopt);
      EXPECT_FALSE(result.killedForTime);
      EXPECT_EQ(result.out, "");

      std::map<std::string, std::string> expected = before;
      if (target.outcome == Outcome::Refused) {
        EXPECT_EQ(result.exitStatus, 3);
        EXPECT_EQ(result.err, std::string(option.name) + " " + path + target.message + "\n");
      } else {
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.err, "");
      }
      if (target.outcome == Outcome::Written) {
        expected[target.written] =
            replaced ? RegularFile(written.st_uid, written.st_mode, bytes)
                     : RegularFile(::geteuid(), newFile, bytes);
        // Beside the path as given, the link's place for a link; never beside a stream.
        const std::string sidecar = path + ".provenance.json";
        const JsonValue provenance = testing::SidecarOf(path);
        EXPECT_EQ(testing::MemberText(provenance, {"output", "file"}), path);
        EXPECT_EQ(testing::MemberText(provenance, {"output", "sha256"}),
                  testing::Sha256Sum(folder + "/" + target.written));
        struct stat status {};
        ASSERT_EQ(::stat(sidecar.c_str(), &status), 0);
        expected["target.provenance.json"] =
            RegularFile(status.st_uid, target.locked ? status.st_mode : newFile, ContentOf(sidecar));
      }
      if (target.fifo) {
        ::close(writeEnd);
        std::string streamed;
        char buffer[4096];
        for (ssize_t n; (n = ::read(readEnd, buffer, sizeof buffer)) > 0;) {
          streamed.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(readEnd);
        EXPECT_EQ(streamed, bytes);
      }
      EXPECT_EQ(Snapshot(folder), expected);
    }
  }
}

// "@" in an argument or a message stands for the folder.
std::string Expanded(std::string text, const std::string& folder) {
  for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, folder);
  return text;
}

std::vector<std::string> Expanded(const std::vector<std::string>& texts,
                                  const std::string& folder) {
  std::vector<std::string> expanded;
  for (const std::string& text : texts) expanded.push_back(Expanded(text, folder));
  return expanded;
}

// What a run stopped by `signal` says: the step it had reached, and that it wrote nothing.
void ExpectStoppedBy(const ProgramResult& result, int signal, const char* name) {
  EXPECT_EQ(result.exitStatus, 128 + signal);
  const std::string lead = std::string("stopped by ") + name + " after step ";
  const std::string end = "; no output written\n";
  EXPECT_TRUE(result.err.starts_with(lead) && result.err.ends_with(end)) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
}

// Starts a run that only a signal ends, waits until `started` holds, and sends the signal.
ProgramResult StoppedRun(const std::vector<std::string>& arguments, int signal,
                         const std::function<bool()>& started,
                         const std::optional<UserIds>& user = std::nullopt) {
  StartedProgram program(RunPath(), arguments, {}, testing::ErrorStream::Pipe, user);
  EXPECT_TRUE(Eventually(started)) << "the run did not start";
  program.Signal(signal);
  return program.Finish(kHang);
}

// A file that its user may write, in a folder they may not, is written in place; until the
// first byte goes out it holds what it held, whatever stops the command before then.
TEST(RunFiles, AFileInAReadOnlyFolderKeepsItsContentWhenTheRunEndsBeforeItsWrite) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;  // "@" for the scratch folder
    int signal;                          // sent once the run has started, or 0
    const char* signalName;
    int exitStatus;
    const char* message;  // the whole of standard error, unless a signal is sent
  };
  const Case cases[] = {
      {"a picture that cannot be written",
       {"--steps", "20", "--trace", "@/locked/t.csv", "--every", "5", "--png", "@/free/none/p.png"},
       0, "", 3, "--png @/free/none/p.png: File not found\n"},
      // The sidecar is opened with its output, before the run.
      {"a sidecar that cannot be made",
       {"--steps", "20", "--trace", "@/locked/t.csv", "--every", "5", "--out", "@/locked/x.tess"},
       0, "", 3, "--out @/locked/x.tess.provenance.json: File access denied\n"},
      {"one file given twice",
       {"--out", "@/locked/x.tess", "--trace", "@/locked/./x.tess", "--every", "1"},
       0, "", 2,
       "--out and --trace are one file, @/locked/./x.tess: give each its own place\n"},
      // The trace's rows are few enough to wait for the end, so nothing is written in place.
      {"SIGTERM", {"--steps", kEndless, "--trace", "@/locked/t.csv", "--every", kEndless,
        "--png", "@/free/p.png"},
       SIGTERM, "SIGTERM", 128 + SIGTERM, ""},
      {"SIGINT", {"--steps", kEndless, "--trace", "@/locked/t.csv", "--every", kEndless,
        "--png", "@/free/p.png"},
       SIGINT, "SIGINT", 128 + SIGINT, ""},
  };
  std::string noUser;
  const std::optional<UserIds> user = Unprivileged(noUser);
  if (!noUser.empty()) GTEST_SKIP() << noUser;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    const std::string root = scratch.Path("").substr(0, scratch.Path("").size() - 1);
    // x.tess has no sidecar, so that one cannot be made for it.
    const LockedFolder locked(scratch, user, {"x.tess", "t.csv", "t.csv.provenance.json"});
    // The folder the program's user may write, where the picture's temporary file shows
    // that the run has started.
    const std::string free = scratch.Path("free");
    fs::create_directory(free);
    if (user) {
      ASSERT_EQ(::chown(free.c_str(), user->uid, user->gid), 0);
    }
    const std::map<std::string, std::string> before = Snapshot(locked.path());

    const std::vector<std::string> arguments = Expanded(c.arguments, root);
    const ProgramResult result =
        c.signal == 0
            ? StartedProgram(RunPath(), arguments, {}, testing::ErrorStream::Pipe, user)
                  .Finish(kHang)
            : StoppedRun(arguments, c.signal,
                         [&] { return !TemporaryOf(free, "p.png").empty(); }, user);
    EXPECT_FALSE(result.killedForTime);
    if (c.signal == 0) {
      EXPECT_EQ(result.exitStatus, c.exitStatus);
      EXPECT_EQ(result.err, Expanded(c.message, root));
    } else {
      ExpectStoppedBy(result, c.signal, c.signalName);
    }
    EXPECT_EQ(Snapshot(locked.path()), before);
    EXPECT_EQ(Snapshot(free), (std::map<std::string, std::string>{}));
  }
}

// A signal stops the run: no output is replaced, no temporary file is left (the trace's,
// already partly written, included), and the program ends by that signal.
TEST(RunFiles, SigintAndSigtermLeaveTheOldOutputsAndNoTemporaryFile) {
  struct Case {
    int signal;
    const char* name;
  };
  const Case cases[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    for (const char* name : {"out.tess", "t.csv", "p.png"}) MakeFile(folder.Path(name), kOld);
    const std::map<std::string, std::string> before = Snapshot(folder.Path(""));
    const ProgramResult result = StoppedRun(
        {"--preset", "Rocket", "--steps", kEndless, "--show", "--out", folder.Path("out.tess"),
         "--trace", folder.Path("t.csv"), "--every", "1", "--png", folder.Path("p.png")},
        c.signal, [&] {
          // Once the trace's first block is in its temporary file.
          std::error_code error;
          const std::uintmax_t size = fs::file_size(TemporaryOf(folder.Path(""), "t.csv"), error);
          return !error && size > 0;
        });
    EXPECT_FALSE(result.killedForTime);
    ExpectStoppedBy(result, c.signal, c.name);
    EXPECT_EQ(result.out, "");  // not even the table of --show
    EXPECT_EQ(Snapshot(folder.Path("")), before);
  }
}

// ---- Inputs ----

TEST(RunFiles, AnInputThatIsNotARegularFileIsRefusedByNameAtOnce) {
  struct Case {
    const char* name;
    std::function<bool(const std::string& path)> make;
    const char* message;  // after "--file PATH"
  };
  const Case cases[] = {
      {"FIFO with no writer",
       [](const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0; },
       " is not a file"},
      {"folder", [](const std::string& path) { return fs::create_directory(path); },
       " is a folder"},
      {"loop of symbolic links",
       [](const std::string& path) {
         fs::create_symlink("input.tess", path);
         return true;
       },
       " is a loop of symbolic links"},
      {"endless device",
       [](const std::string& path) { return MakeDevice(path, kZeroDevice); }, " is not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string input = folder.Path("input.tess");
    if (!c.make(input)) {
      std::printf("skipped the %s: mknod is refused (it takes root)\n", c.name);
      continue;
    }
    const std::map<std::string, std::string> before = Snapshot(folder.Path(""));
    const ProgramResult result =
        RunWithin({"--file", input, "--steps", "5", "--out", folder.Path("out.tess")});
    EXPECT_FALSE(result.killedForTime);
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.err, "--file " + input + c.message + "\n");
    EXPECT_EQ(Snapshot(folder.Path("")), before);
  }
}

// ---- Two outputs on one file ----

TEST(RunFiles, TwoOutputsOnOneFileAreRefusedHoweverItIsSpelt) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;  // "@" for the folder
    const char* message;                 // before ": give each its own place"
  };
  const Case cases[] = {
      {"three spellings of a new file",
       {"--out", "@/x.tess", "--png", "@/x.tess", "--trace", "@/./x.tess", "--every", "1"},
       "--out and --trace are one file, @/./x.tess"},
      {"through a folder and back",
       {"--out", "@/sub/../x.tess", "--png", "@/x.tess"},
       "--out and --png are one file, @/x.tess"},
      {"a symbolic link and its file",
       {"--trace", "@/link.csv", "--every", "1", "--png", "@/t.csv"},
       "--trace and --png are one file, @/t.csv"},
      {"two hard links", {"--out", "@/a.tess", "--png", "@/b.tess"},
       "--out and --png are one file, @/b.tess"},
      {"an output on the sidecar of another",
       {"--out", "@/x.tess", "--trace", "@/x.tess.provenance.json", "--every", "1"},
       "the sidecar of --out and --trace are one file, @/x.tess.provenance.json"},
      {"the checkpoint on an output",
       {"--png", "@/x.png", "--checkpoint", "@/./x.png", "--checkpoint-every", "2"},
       "--png and --checkpoint are one file, @/./x.png"},
      {"the checkpoint's journal on an output",
       {"--out", "@/ck.trace", "--trace", "@/t2.csv", "--every", "1", "--checkpoint", "@/ck",
        "--checkpoint-every", "2"},
       "--out and the journal of --checkpoint are one file, @/ck.trace"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string root = folder.Path("").substr(0, folder.Path("").size() - 1);
    fs::create_directory(folder.Path("sub"));
    MakeFile(folder.Path("t.csv"), kOld);
    fs::create_symlink("t.csv", folder.Path("link.csv"));
    MakeFile(folder.Path("a.tess"), kOld);
    fs::create_hard_link(folder.Path("a.tess"), folder.Path("b.tess"));
    const std::map<std::string, std::string> before = Snapshot(root);

    std::vector<std::string> arguments = Expanded(c.arguments, root);
    arguments.insert(arguments.begin(), {"--preset", "Rocket", "--steps", "5"});
    const ProgramResult result = RunWithin(arguments);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, Expanded(c.message, root) + ": give each its own place\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(Snapshot(root), before);
  }
}

}  // namespace
}  // namespace tessaline
