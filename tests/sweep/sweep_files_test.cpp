// The real tessaline-sweep and what stands at its paths: every kind of thing an output may be
// given, inputs that are not regular files, folders that may not be written, and the
// temporary files that killed sweeps leave behind.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "run_support.h"

namespace tessaline {
namespace {

namespace fs = std::filesystem;

// The end of the name of an output's provenance, beside it.
constexpr const char* kSidecar = ".provenance.json";
using testing::ContentOf;
using testing::MakeFile;
using testing::ErrorStream;
using testing::ProgramResult;
using testing::ScratchFolder;
using testing::StartedProgram;
using testing::UserIds;
using Arguments = std::vector<std::string>;
using testing::With;

// Runs tessaline-sweep, as `user` when one is given, and kills it after `seconds`, so that a
// sweep that waits for ever fails the test instead of hanging it. Its standard input is an
// empty pipe.
ProgramResult Sweep(const Arguments& arguments, const passwd* user = nullptr, int seconds = 10) {
  std::optional<UserIds> ids;
  if (user != nullptr) ids = UserIds{user->pw_uid, user->pw_gid};
  StartedProgram sweep(TESSALINE_SWEEP_PATH, arguments, {}, ErrorStream::Pipe, ids);
  return sweep.Finish(std::chrono::seconds(seconds));
}

// What stands under a folder, by name relative to it: each file's kind and mode, and a
// regular file's bytes, a link's target or a device's number.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string path = entry.path().string();
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) continue;
    std::string what = std::to_string(status.st_mode);
    if (S_ISREG(status.st_mode)) what += " file " + ContentOf(path);
    if (S_ISLNK(status.st_mode)) what += " link " + fs::read_symlink(path).string();
    if (S_ISCHR(status.st_mode)) what += " device " + std::to_string(status.st_rdev);
    found[path.substr(folder.size() + 1)] = what;
  }
  return found;
}

// The names whose entries differ between two snapshots, or are in one only.
std::set<std::string> Changed(const std::map<std::string, std::string>& before,
                              const std::map<std::string, std::string>& after) {
  std::set<std::string> names;
  for (const auto& [name, what] : before) {
    const auto now = after.find(name);
    if (now == after.end() || now->second != what) names.insert(name);
  }
  for (const auto& [name, what] : after) {
    if (before.count(name) == 0) names.insert(name);
  }
  return names;
}

// Reads a FIFO while a program writes it: opened first, so that the writer finds a reader.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), thread_([this] { Read(); }) {}
  ~FifoReader() { Stop(); }
  // What was read, once the writer is done.
  std::string Stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return read_;
  }

 private:
  void Read() {
    while (fd_ >= 0) {
      char buffer[4096];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        read_.append(buffer, static_cast<std::size_t>(n));
      } else if (done_) {
        return;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }

  int fd_;
  std::atomic<bool> done_{false};
  std::string read_;
  std::thread thread_;
};

// A pid that no process has: that of a child that has ended and been reaped.
pid_t DeadPid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// The user nobody, who may be given a folder; nothing, with the reason, where that cannot be.
const passwd* Nobody(const std::string& folder, std::string& reason) {
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) {
    reason = "there is no user nobody";
  } else if (::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
    reason = std::string("the scratch folder cannot be given to nobody: ") + std::strerror(errno);
    nobody = nullptr;
  }
  return nobody;
}

// Makes a folder that its user may not write, over a file that they may, as the user (nobody,
// or this process when it is not root) that the sweep runs as.
void MakeLockedFolder(const std::string& folder, const std::string& file,
                      const std::string& content, const passwd* user) {
  fs::create_directory(folder);
  MakeFile(file, content);
  if (user != nullptr) {
    ASSERT_EQ(::chown(folder.c_str(), user->pw_uid, user->pw_gid), 0);
    ASSERT_EQ(::chown(file.c_str(), user->pw_uid, user->pw_gid), 0);
  }
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
}

// Four runs over two numeric NAMEs, so that --map can draw them.
const Arguments kPlan = {"--preset", "Rocket",     "--steps", "5",
                         "--vary",   "B1=0.3,0.5", "--vary",  "C1=0.1,0.2"};
constexpr int kRuns = 4;
// Two runs over one NAME, so that --plot can draw them.
const Arguments kLine = {"--preset", "Rocket", "--steps", "5", "--vary", "B1=0.3,0.5"};

std::string KeptName(int run) { return "run-00000" + std::to_string(run) + ".tess"; }

// What every test reads: the shards of the plan, its table, its heat map and its kept states,
// each written to a regular file in the usual way.
class SweepFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    inputs_ = new ScratchFolder;
    for (const char* shard : {"0", "1"}) {
      ASSERT_EQ(Sweep(With(kPlan, {"--shard", std::string(shard) + "/2", "--results",
                                   Input("s" + std::string(shard) + ".csv")}))
                    .exitStatus,
                0);
    }
    const ProgramResult reference =
        Sweep(With(kPlan, {"--results", Input("table.csv"), "--map", "spread=" + Input("map.png"),
                           "--summary", Input("summary.csv"), "--keep", Input("kept")}));
    ASSERT_EQ(reference.exitStatus, 0) << reference.err;
    const ProgramResult plot = Sweep(With(kLine, {"--plot", "spread=" + Input("plot.png")}));
    ASSERT_EQ(plot.exitStatus, 0) << plot.err;
    ASSERT_EQ(::chmod(inputs_->Path("").c_str(), 0755), 0);
  }
  static void TearDownTestSuite() {
    delete inputs_;
    inputs_ = nullptr;
  }
  static std::string Input(const std::string& name) { return inputs_->Path(name); }

  static ScratchFolder* inputs_;
};
ScratchFolder* SweepFiles::inputs_ = nullptr;

// What an output does with one kind of target.
struct Expect {
  int exitStatus = 0;
  std::string said;     // after the path given, in the message of a refusal
  std::string written;  // the name that takes the output as a file; "" for none
};
Expect Written(const std::string& name) { return {0, "", name}; }
const Expect kStream{0, "", ""};
Expect Refused(const std::string& said) { return {3, said, ""}; }

TEST_F(SweepFiles, EveryOutputWritesOrRefusesEachKindOfTargetAndChangesNothingElse) {
  // Each target is made as targets/T; `make` returns the path the output is given.
  enum class Kind { Plain, NullDevice, FullDevice, Fifo, Locked };
  struct Target {
    const char* name;
    Kind kind;
    std::function<std::string(const std::string& targets)> make;
    // `drawn`: --map, --plot and --summary alike, each a file written once the table is.
    Expect results, drawn, merge, keep;
  };
  const auto device = [](unsigned minor) {
    return [minor](const std::string& targets) {
      const std::string path = targets + "/T";
      if (::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, minor)) != 0) return std::string();
      return path;
    };
  };
  const Expect notAFolder = Refused(" is not a folder");
  const Target targets[] = {
      {"a regular file", Kind::Plain,
       [](const std::string& t) {
         MakeFile(t + "/T", "old");
         return t + "/T";
       },
       Written("T"), Written("T"), Written("T"), notAFolder},
      {"nothing", Kind::Plain, [](const std::string& t) { return t + "/T"; }, Written("T"),
       Written("T"), Written("T"), Written("T")},
      {"a symbolic link to a file", Kind::Plain,
       [](const std::string& t) {
         MakeFile(t + "/file", "old");
         fs::create_symlink("file", t + "/T");
         return t + "/T";
       },
       Written("file"), Written("file"), Written("file"), notAFolder},
      {"a dangling symbolic link", Kind::Plain,
       [](const std::string& t) {
         fs::create_symlink("made", t + "/T");
         return t + "/T";
       },
       Written("made"), Written("made"), Written("made"), Written("made")},
      {"a null device", Kind::NullDevice, device(3), kStream, kStream, kStream, notAFolder},
      {"a full device", Kind::FullDevice, device(7), Refused(": Disk full"), Refused(": Disk full"),
       Refused(": Disk full"), notAFolder},
      {"a FIFO with a reader", Kind::Fifo,
       [](const std::string& t) {
         if (::mkfifo((t + "/T").c_str(), 0666) != 0) ADD_FAILURE() << "mkfifo";
         return t + "/T";
       },
       kStream, kStream, kStream, notAFolder},
      {"a folder", Kind::Plain,
       [](const std::string& t) {
         fs::create_directory(t + "/T");
         return t + "/T";
       },
       Refused(" is a folder"), Refused(" is a folder"), Refused(" is a folder"), Written("T")},
      // The table needs its journal beside it, and every file its sidecar, which the locked
      // folder cannot take.
      {"a writable file in a locked folder", Kind::Locked, nullptr, Refused(": the journal "),
       Refused(std::string(kSidecar) + ": File access denied"),
       Refused(std::string(kSidecar) + ": File access denied"), notAFolder},
  };
  struct Output {
    const char* name;
    Expect Target::*expect;
    std::function<Arguments(const std::string& path)> arguments;
    std::string reference;  // what the target holds once written
  };
  const Output outputs[] = {
      {"--results", &Target::results,
       [](const std::string& path) {
         return With(kPlan, {"--results", path});
       },
       ContentOf(Input("table.csv"))},
      {"--map", &Target::drawn,
       [](const std::string& path) {
         return With(kPlan, {"--map", "spread=" + path});
       },
       ContentOf(Input("map.png"))},
      {"--plot", &Target::drawn,
       [](const std::string& path) {
         return With(kLine, {"--plot", "spread=" + path});
       },
       ContentOf(Input("plot.png"))},
      {"--summary", &Target::drawn,
       [](const std::string& path) {
         return With(kPlan, {"--summary", path});
       },
       ContentOf(Input("summary.csv"))},
      {"merge OUT", &Target::merge,
       [](const std::string& path) {
         return Arguments{"merge", path, Input("s0.csv"), Input("s1.csv")};
       },
       ContentOf(Input("table.csv"))},
      {"--keep", &Target::keep,
       [](const std::string& path) {
         return With(kPlan, {"--keep", path});
       },
       ""},
  };
  ASSERT_NE(outputs[0].reference, "");
  ASSERT_EQ(outputs[1].reference.substr(1, 3), "PNG");

  std::set<std::string> skipped;
  for (const Target& target : targets) {
    for (const Output& output : outputs) {
      SCOPED_TRACE(std::string(output.name) + " onto " + target.name);
      const Expect& expect = target.*output.expect;
      ScratchFolder scratch;
      const std::string folder = scratch.Path("targets");
      fs::create_directory(folder);
      const passwd* user = nullptr;
      std::string path;
      if (target.kind == Kind::Locked) {
        std::string reason;
        if (::geteuid() == 0 && (user = Nobody(scratch.Path(""), reason)) == nullptr) {
          skipped.insert(std::string(target.name) + ": running as root, and " + reason);
          continue;
        }
        if (user != nullptr) {
          ASSERT_EQ(::chown(folder.c_str(), user->pw_uid, user->pw_gid), 0);
        }
        path = folder + "/ro/T";
        MakeLockedFolder(folder + "/ro", path, "old", user);
      } else {
        path = target.make(folder);
      }
      if (path.empty()) {
        skipped.insert(std::string(target.name) + ": mknod is refused here (" +
                       std::strerror(errno) + "); it needs root");
        continue;
      }
      const auto before = Snapshot(folder);
      std::optional<FifoReader> reader;
      if (target.kind == Kind::Fifo) reader.emplace(path);
      const ProgramResult ended = Sweep(output.arguments(path), user);
      const std::string streamed = reader ? reader->Stop() : std::string();
      ASSERT_FALSE(ended.killedForTime) << "the sweep did not end";
      EXPECT_EQ(ended.exitStatus, expect.exitStatus) << ended.err;
      if (expect.exitStatus != 0) {
        EXPECT_NE(ended.err.find(path + expect.said), std::string::npos) << ended.err;
      }

      // What may change: the file written, with the table's plan file and the sidecar of a
      // file beside the path given, and the kept states with theirs in the folder given.
      std::set<std::string> allowed;
      const std::string given = path.substr(folder.size() + 1);
      if (!expect.written.empty()) {
        allowed.insert(expect.written);
        if (output.expect == &Target::results) allowed.insert(given + ".plan");
        allowed.insert(given + kSidecar);
        for (int run = 0; run < kRuns && output.expect == &Target::keep; ++run) {
          allowed.insert(expect.written + "/" + KeptName(run));
          allowed.insert(expect.written + "/" + KeptName(run) + kSidecar);
        }
      }
      const std::set<std::string> changed = Changed(before, Snapshot(folder));
      for (const std::string& name : changed) {
        EXPECT_EQ(allowed.count(name), 1u) << name << " changed";
      }
      if (expect.written.empty() || expect.exitStatus != 0) {
        EXPECT_TRUE(changed.empty());
      } else if (output.expect == &Target::keep) {
        for (int run = 0; run < kRuns; ++run) {
          EXPECT_EQ(ContentOf(folder + "/" + expect.written + "/" + KeptName(run)),
                    ContentOf(Input("kept/" + KeptName(run))))
              << run;
        }
      } else {
        EXPECT_EQ(ContentOf(folder + "/" + expect.written), output.reference);
      }
      // A stream gets the very bytes that a file would.
      if (target.kind == Kind::Fifo && expect.exitStatus == 0) {
        EXPECT_EQ(streamed, output.reference);
      }
      if (target.kind == Kind::Locked) static_cast<void>(::chmod((folder + "/ro").c_str(), 0755));
    }
  }
  for (const std::string& reason : skipped) {
    std::cout << "[ SKIPPED ROW ] " << reason << '\n';
    RecordProperty("skipped", reason);
  }
}

TEST_F(SweepFiles, AResumeOntoAStreamIsRefusedForItHasNoJournal) {
  ScratchFolder scratch;
  const std::string fifo = scratch.Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  const ProgramResult ended = Sweep(With(kPlan, {"--results", fifo, "--resume"}));
  ASSERT_FALSE(ended.killedForTime);
  EXPECT_EQ(ended.exitStatus, 2);
  EXPECT_NE(ended.err.find(fifo + " is a FIFO or a device, written as a stream"), std::string::npos)
      << ended.err;
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{"fifo"});
}

TEST_F(SweepFiles, InputsThatAreNotRegularFilesAreRefusedByNameAtOnce) {
  struct Kind {
    const char* name;
    std::function<bool(const std::string& path)> make;  // false: cannot be made here
    const char* said;
  };
  const Kind kinds[] = {
      {"a FIFO with no writer", [](const std::string& p) { return ::mkfifo(p.c_str(), 0666) == 0; },
       " is not a file"},
      {"a folder", [](const std::string& p) { return fs::create_directory(p); }, " is a folder"},
      {"a loop of symbolic links",
       [](const std::string& p) {
         fs::create_symlink(fs::path(p).filename(), p);
         return true;
       },
       " is a loop of symbolic links"},
      {"a character device that never ends",
       [](const std::string& p) {
         return ::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 5)) == 0;  // zero
       },
       " is not a file"},
  };
  struct InputCase {
    const char* name;
    const char* file;  // the name of the input in the folder
    std::function<Arguments(const ScratchFolder& folder, const std::string& input)> arguments;
    std::string before;  // what the message names before the input
  };
  const InputCase inputs[] = {
      {"--file", "start.tess",
       [](const ScratchFolder&, const std::string& input) {
         return Arguments{"--steps", "5", "--file", input};
       },
       "--file "},
      {"a merge's shard", "shard.csv",
       [](const ScratchFolder& folder, const std::string& input) {
         return Arguments{"merge", folder.Path("out.csv"), Input("s0.csv"), input};
       },
       "merge: "},
      {"the journal of --resume", "r.csv.journal",
       [](const ScratchFolder& folder, const std::string&) {
         return With(kPlan, {"--results", folder.Path("r.csv"), "--resume"});
       },
       "the journal "},
  };
  std::set<std::string> skipped;
  for (const Kind& kind : kinds) {
    for (const InputCase& input : inputs) {
      SCOPED_TRACE(std::string(input.name) + " is " + kind.name);
      ScratchFolder scratch;
      const std::string path = scratch.Path(input.file);
      if (!kind.make(path)) {
        skipped.insert(std::string(kind.name) + " cannot be made here (" + std::strerror(errno) +
                       "); mknod needs root");
        continue;
      }
      const std::vector<std::string> names = scratch.Names();
      const ProgramResult ended = Sweep(input.arguments(scratch, path));
      ASSERT_FALSE(ended.killedForTime) << "the sweep waited on its input";
      EXPECT_EQ(ended.exitStatus, 3) << ended.err;
      EXPECT_NE(ended.err.find(input.before + path + kind.said), std::string::npos) << ended.err;
      EXPECT_EQ(scratch.Names(), names);
    }
  }
  for (const std::string& reason : skipped) {
    std::cout << "[ SKIPPED ROW ] " << reason << '\n';
    RecordProperty("skipped", reason);
  }
}

TEST_F(SweepFiles, ARefusalInALockedFolderLeavesEveryFileThere) {
  ScratchFolder scratch;
  const passwd* user = nullptr;
  if (::geteuid() == 0) {
    std::string reason;
    user = Nobody(scratch.Path(""), reason);
    if (user == nullptr) GTEST_SKIP() << "running as root, and " << reason;
  }
  // A finished table of this plan, one step shorter, with its plan file.
  Arguments shorter = kPlan;
  shorter[3] = "4";
  const std::string other = scratch.Path("other.csv");
  ASSERT_EQ(Sweep(With(shorter, {"--results", other})).exitStatus, 0);
  std::string damaged = ContentOf(Input("s1.csv"));
  damaged.replace(damaged.rfind(",ok,,,") + 6, 1, "x");
  MakeFile(scratch.Path("damaged.csv"), damaged);

  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // in the locked folder
    std::function<Arguments(const std::string& folder)> arguments;
    int exitStatus;
    const char* said;
  };
  const Case cases[] = {
      {"a resume over a table of another plan",
       {{"r.csv", ContentOf(other)}, {"r.csv.plan", ContentOf(other + ".plan")}, {"m.png", "map"}},
       [](const std::string& f) {
         return With(kPlan,
                     {"--results", f + "/r.csv", "--map", "spread=" + f + "/m.png", "--resume"});
       },
       2,
       "is of another plan"},
      {"a resume over a table without a plan file",
       {{"r.csv", ContentOf(other)}},
       [](const std::string& f) {
         return With(kPlan, {"--results", f + "/r.csv", "--resume"});
       },
       2,
       "has neither a journal nor a plan file"},
      {"a merge with a damaged shard",
       {{"out.csv", "old table"}, {"m.png", "map"}},
       [&](const std::string& f) {
         return Arguments{"merge",         f + "/out.csv",
                          Input("s0.csv"), scratch.Path("damaged.csv"),
                          "--map",         "spread=" + f + "/m.png"};
       },
       2,
       "line 4 is not a row of the plan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = scratch.Path("locked");
    fs::create_directory(folder);
    for (const auto& [name, content] : c.files) {
      MakeFile(folder + "/" + name, content);
      if (user != nullptr) {
        ASSERT_EQ(::chown((folder + "/" + name).c_str(), user->pw_uid, user->pw_gid), 0);
      }
    }
    if (user != nullptr) {
      ASSERT_EQ(::chown(folder.c_str(), user->pw_uid, user->pw_gid), 0);
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const auto before = Snapshot(folder);
    const ProgramResult ended = Sweep(c.arguments(folder), user);
    ASSERT_FALSE(ended.killedForTime);
    EXPECT_EQ(ended.exitStatus, c.exitStatus) << ended.err;
    EXPECT_NE(ended.err.find(c.said), std::string::npos) << ended.err;
    EXPECT_EQ(Snapshot(folder), before);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    fs::remove_all(folder);
  }
}

TEST_F(SweepFiles, AResumeRemovesTheStaleTemporaryFilesOfItsOwnOutputsOnly) {
  const pid_t dead = DeadPid();
  const std::string gone = std::to_string(dead), alive = std::to_string(::getpid());
  struct Planted {
    std::string name;
    bool removed;
  };
  struct Case {
    const char* name;
    std::function<Arguments(const ScratchFolder& f)> arguments;
    std::vector<Planted> planted;  // in the folder
  };
  const Case cases[] = {
      {"a whole sweep",
       [](const ScratchFolder& f) {
         return Arguments{"--results", f.Path("r.csv"), "--map", "spread=" + f.Path("m.png"),
                          "--keep",    f.Path("kept")};
       },
       {{".r.csv." + gone + "-0.tmp", true},
        {".r.csv.plan." + gone + "-3.tmp", true},
        {".m.png." + gone + "-0.tmp", true},
        {"kept/.run-000002.tess." + gone + "-0.tmp", true},
        // A live process's, and another output's.
        {".r.csv." + alive + "-0.tmp", false},
        {".other.csv." + gone + "-0.tmp", false},
        {"kept/.other.tess." + gone + "-0.tmp", false}}},
      {"one shard of two",
       [](const ScratchFolder& f) {
         return Arguments{"--results", f.Path("r.csv"), "--keep", f.Path("kept"), "--shard", "1/2"};
       },
       {{".r.csv." + gone + "-0.tmp", true},
        {"kept/.run-000001.tess." + gone + "-0.tmp", true},
        {"kept/.run-000003.tess." + gone + "-1.tmp", true},
        // The other shard's, which may be running on another machine.
        {"kept/.run-000002.tess." + gone + "-0.tmp", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    fs::create_directory(scratch.Path("kept"));
    for (const Planted& planted : c.planted) MakeFile(scratch.Path(planted.name), "partial");
    const ProgramResult ended = Sweep(With(With(kPlan, {"--resume"}), c.arguments(scratch)));
    ASSERT_EQ(ended.exitStatus, 0) << ended.err;
    for (const Planted& planted : c.planted) {
      EXPECT_EQ(fs::exists(scratch.Path(planted.name)), !planted.removed) << planted.name;
    }
  }
}

}  // namespace
}  // namespace tessaline
