#include "file/taon_file.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "error_message.h"

namespace tessaline {
namespace {

namespace fs = std::filesystem;
using ByteVector = std::vector<std::uint8_t>;

// A record with a different byte everywhere, the six unused ones included.
TaonRecord SampleRecord() {
  TaonRecord record;
  for (std::size_t k = 0; k < kTaonRecordSize; ++k)
    record.bytes[k] = static_cast<std::uint8_t>(k * 7 + 3);
  return record;
}

ByteVector ContentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void MakeFile(const std::string& path, const ByteVector& content) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(content.data()),
            static_cast<std::streamsize>(content.size()));
  ASSERT_TRUE(out.good()) << path;
}

ByteVector Pattern(std::size_t size) {
  ByteVector bytes(size);
  for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<std::uint8_t>(k * 13 + 1);
  return bytes;
}

using testing::MessageOf;

mode_t PermissionsOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 0777;
}

// Each test works in a fresh folder of its own, removed afterwards.
class TaonFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "tessaline-file-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr) << std::strerror(errno);
    folder_ = name;
  }
  void TearDown() override {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(folder_, ignored))
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(folder_, ignored);
  }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  // The names in the test folder, to show that no temporary file is left behind.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
      names.insert(entry.path().filename().string());
    return names;
  }

  std::string folder_;
};

TEST_F(TaonFileTest, SaveThenOpenGivesTheRecordByteForByte) {
  const TaonRecord record = SampleRecord();
  const std::string names[] = {"plain.tess", "no extension", "spaced name \xC3\xBC.tess",
                               std::string(250, 'n') + ".tess"};  // 255 bytes, the longest name
  for (const std::string& name : names) {
    WriteTaonFile(Path(name), record);
    const ByteVector content = ContentOf(Path(name));
    EXPECT_EQ(content, ByteVector(record.bytes.begin(), record.bytes.end())) << name;
    EXPECT_EQ(ReadTaonFile(Path(name)).bytes, record.bytes) << name;
  }
  EXPECT_EQ(Entries(), std::set<std::string>(std::begin(names), std::end(names)));
}

TEST_F(TaonFileTest, SaveReplacesAnExistingFileAndKeepsItsPermissions) {
  const std::string path = Path("old.tess");
  MakeFile(path, Pattern(1000));
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  WriteTaonFile(path, SampleRecord());
  EXPECT_EQ(ContentOf(path).size(), kTaonRecordSize);
  EXPECT_EQ(ReadTaonFile(path).bytes, SampleRecord().bytes);
  EXPECT_EQ(PermissionsOf(path), 0640u);
  EXPECT_EQ(Entries(), std::set<std::string>{"old.tess"});
}

TEST_F(TaonFileTest, NewFileTakesItsPermissionsFromTheUmask) {
  const mode_t previous = ::umask(027);
  WriteTaonFile(Path("new.tess"), SampleRecord());
  ::umask(previous);
  EXPECT_EQ(PermissionsOf(Path("new.tess")), 0640u);
}

TEST_F(TaonFileTest, SaveThroughASymbolicLinkReplacesTheLinkedFile) {
  MakeFile(Path("real.tess"), Pattern(10));
  ASSERT_EQ(::symlink("real.tess", Path("link.tess").c_str()), 0);
  WriteTaonFile(Path("link.tess"), SampleRecord());
  EXPECT_TRUE(fs::is_symlink(Path("link.tess")));
  EXPECT_EQ(ReadTaonFile(Path("real.tess")).bytes, SampleRecord().bytes);
}

TEST_F(TaonFileTest, OpenNeedsAtLeastOneRecord) {
  struct Case {
    std::size_t size;
    bool loads;
  };
  const Case cases[] = {{0, false},  {1, false},  {575, false},
                        {576, true}, {577, true}, {4096, true}};
  for (const Case& c : cases) {
    const std::string path = Path("size" + std::to_string(c.size) + ".tess");
    const ByteVector content = Pattern(c.size);
    MakeFile(path, content);
    if (c.loads) {
      const TaonRecord record = ReadTaonFile(path);
      EXPECT_EQ(ByteVector(record.bytes.begin(), record.bytes.end()),
                ByteVector(content.begin(), content.begin() + kTaonRecordSize))
          << c.size << " bytes";
    } else {
      EXPECT_EQ(MessageOf([&] { ReadTaonFile(path); }), "Read beyond end of file")
          << c.size << " bytes";
    }
  }
}

TEST_F(TaonFileTest, OpenFailuresSayWhatFailed) {
  ASSERT_TRUE(fs::create_directory(Path("folder")));
  struct Case {
    const char* what;
    std::string path;
    const char* message;
  };
  const Case cases[] = {
      {"missing file", Path("missing.tess"), "File not found"},
      {"missing folder", Path("missing/a.tess"), "File not found"},
      {"folder", Path("folder"), "File access denied"},
      {"name too long", Path(std::string(300, 'x') + ".tess"), "Invalid filename"},
      {"empty name", "", "Invalid filename"},
      {"name with a NUL byte", Path(std::string("a\0b", 3)), "Invalid filename"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MessageOf([&] { ReadTaonFile(c.path); }), c.message) << c.what;
}

TEST_F(TaonFileTest, SaveFailuresLeaveNothingBehind) {
  ASSERT_TRUE(fs::create_directory(Path("folder")));
  struct Case {
    const char* what;
    std::string path;
    const char* message;
  };
  const Case cases[] = {
      {"missing folder", Path("missing/a.tess"), "File not found"},
      {"onto a folder", Path("folder"), "File access denied"},
      {"onto a folder named with a slash", Path("folder/"), "File access denied"},
      {"new folder named with a slash", Path("new/"), "File access denied"},
      {"name too long", Path(std::string(300, 'x') + ".tess"), "Invalid filename"},
      {"empty name", "", "Invalid filename"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageOf([&] { WriteTaonFile(c.path, SampleRecord()); }), c.message) << c.what;
    EXPECT_EQ(Entries(), std::set<std::string>{"folder"}) << c.what;
    EXPECT_TRUE(fs::is_empty(Path("folder"))) << c.what;
  }
}

// Stand-ins for the system calls, to make a save fail where a full disk or a bad device would.
int g_write_calls = 0;

ssize_t WriteFailsWithNoSpace(int, const void*, std::size_t) {
  errno = ENOSPC;
  return -1;
}
ssize_t WriteFailsWithIoError(int, const void*, std::size_t) {
  errno = EIO;
  return -1;
}
ssize_t WriteFailsWithQuota(int, const void*, std::size_t) {
  errno = EDQUOT;
  return -1;
}
ssize_t WritesPartThenNoSpace(int fd, const void* data, std::size_t size) {
  if (g_write_calls++ == 0) return ::write(fd, data, size < 100 ? size : 100);
  errno = ENOSPC;
  return -1;
}
ssize_t WriteMakesNoProgress(int, const void*, std::size_t) { return 0; }
int FsyncFailsWithIoError(int) {
  errno = EIO;
  return -1;
}
// Seven bytes at a time, interrupted before every other piece: the save must still complete.
ssize_t WritesInSmallInterruptedPieces(int fd, const void* data, std::size_t size) {
  if (g_write_calls++ % 2 == 0) {
    errno = EINTR;
    return -1;
  }
  return ::write(fd, data, size < 7 ? size : 7);
}
int FsyncInterruptedOnce(int fd) {
  static bool interrupted = false;
  if (!interrupted) {
    interrupted = true;
    errno = EINTR;
    return -1;
  }
  return ::fsync(fd);
}

TEST_F(TaonFileTest, FailedWriteKeepsTheOldFileIntact) {
  struct Case {
    const char* what;
    FileWriteCalls calls;
    const char* message;
  };
  const Case cases[] = {
      {"disk full", {WriteFailsWithNoSpace, nullptr}, "Disk full"},
      {"quota", {WriteFailsWithQuota, nullptr}, "Disk full"},
      {"device error", {WriteFailsWithIoError, nullptr}, "I/O error 5"},
      {"full after a partial write", {WritesPartThenNoSpace, nullptr}, "Disk full"},
      {"write without progress", {WriteMakesNoProgress, nullptr}, "Disk full"},
      {"flush error", {nullptr, FsyncFailsWithIoError}, "I/O error 5"},
  };
  const std::string path = Path("old.tess");
  const ByteVector old = Pattern(600);
  MakeFile(path, old);
  for (const Case& c : cases) {
    g_write_calls = 0;
    EXPECT_EQ(MessageOf([&] { WriteTaonFile(path, SampleRecord(), c.calls); }), c.message)
        << c.what;
    EXPECT_EQ(ContentOf(path), old) << c.what;
    EXPECT_EQ(Entries(), std::set<std::string>{"old.tess"}) << c.what;
  }
  // Into a new name, a failure leaves no file at all.
  EXPECT_EQ(MessageOf([&] {
              WriteTaonFile(Path("new.tess"), SampleRecord(), {WriteFailsWithNoSpace, nullptr});
            }),
            "Disk full");
  EXPECT_EQ(Entries(), std::set<std::string>{"old.tess"});
}

TEST_F(TaonFileTest, InterruptedAndPartialWritesStillSaveEverything) {
  g_write_calls = 0;
  WriteTaonFile(Path("a.tess"), SampleRecord(),
                {WritesInSmallInterruptedPieces, FsyncInterruptedOnce});
  EXPECT_GT(g_write_calls, 2 * static_cast<int>(kTaonRecordSize / 7));
  EXPECT_EQ(ReadTaonFile(Path("a.tess")).bytes, SampleRecord().bytes);
}

// What goes wrong when files in `folder` lack permissions, one line per fault; empty when
// every failure is reported and nothing is changed. Plain text rather than test assertions, so
// that it also reports from a child process.
std::string PermissionFaults(const std::string& folder) {
  std::string faults;
  const auto expect_equal = [&faults](const std::string& actual, const std::string& wanted,
                                      const std::string& what) {
    if (actual != wanted) faults += what + ": \"" + actual + "\", not \"" + wanted + "\"\n";
  };
  const auto make = [&faults](const std::string& path, const ByteVector& content, mode_t mode) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()),
               static_cast<std::streamsize>(content.size()));
    if (ContentOf(path) != content || ::chmod(path.c_str(), mode) != 0)
      faults += "cannot make " + path + "\n";
  };

  const std::string unreadable = folder + "/unreadable.tess";
  make(unreadable, Pattern(576), 0200);
  expect_equal(MessageOf([&] { ReadTaonFile(unreadable); }), "File access denied",
               "opening a file without read permission");

  const std::string read_only = folder + "/read-only.tess";
  make(read_only, Pattern(600), 0444);
  expect_equal(MessageOf([&] { WriteTaonFile(read_only, SampleRecord()); }),
               "File access denied", "saving onto a read-only file");
  if (ContentOf(read_only) != Pattern(600)) faults += "the read-only file was changed\n";

  const std::string locked = folder + "/locked";
  std::error_code error;
  if (!fs::create_directory(locked, error) || ::chmod(locked.c_str(), 0500) != 0)
    faults += "cannot make " + locked + "\n";
  expect_equal(MessageOf([&] { WriteTaonFile(locked + "/a.tess", SampleRecord()); }),
               "File access denied", "saving into a folder without write permission");
  if (!fs::is_empty(locked, error)) faults += "something was left in the locked folder\n";

  // A file that may be written in a folder that may not: saved in place, as the only file
  // there; a read-only one there is still refused.
  const std::string shut = folder + "/shut";
  const std::string inside = shut + "/own.tess";
  const std::string read_only_inside = shut + "/read-only.tess";
  if (!fs::create_directory(shut, error)) faults += "cannot make " + shut + "\n";
  make(inside, Pattern(600), 0640);
  make(read_only_inside, Pattern(600), 0444);
  // A FIFO that may be written, with no reader: writing it in place would wait for ever.
  const std::string fifo_inside = shut + "/fifo.tess";
  if (::mkfifo(fifo_inside.c_str(), 0640) != 0) faults += "cannot make " + fifo_inside + "\n";
  if (::chmod(shut.c_str(), 0500) != 0) faults += "cannot lock " + shut + "\n";
  const std::set<std::string> shut_entries = {"fifo.tess", "own.tess", "read-only.tess"};
  const auto entries_of_shut = [&shut] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(shut))
      names.insert(entry.path().filename().string());
    return names;
  };
  // Looking whether it may be written, as every program does before its work, empties
  // nothing: a command refused or stopped after that check leaves the file as it was.
  expect_equal(MessageOf([&] { OutputFile check(inside); }), "",
               "checking a writable file in a folder without write permission");
  if (ContentOf(inside) != Pattern(600)) faults += "checking the file in place changed it\n";
  expect_equal(MessageOf([&] { WriteTaonFile(inside, SampleRecord()); }), "",
               "saving over a writable file in a folder without write permission");
  const TaonRecord sample = SampleRecord();
  const ByteVector record_bytes(sample.bytes.begin(), sample.bytes.end());
  if (ContentOf(inside) != record_bytes)
    faults += "the file saved in place does not hold the record\n";
  if (PermissionsOf(inside) != 0640) faults += "the file saved in place lost its permissions\n";
  expect_equal(MessageOf([&] { WriteTaonFile(read_only_inside, SampleRecord()); }),
               "File access denied", "saving onto a read-only file in a locked folder");
  if (ContentOf(read_only_inside) != Pattern(600))
    faults += "the read-only file in the locked folder was changed\n";
  expect_equal(MessageOf([&] { WriteTaonFile(fifo_inside, SampleRecord()); }),
               "File access denied", "saving onto a FIFO in a locked folder");
  // In place, a failed write leaves the file written only as far as the write got.
  g_write_calls = 0;
  expect_equal(MessageOf([&] {
                 WriteTaonFile(inside, SampleRecord(), {WritesPartThenNoSpace, nullptr});
               }),
               "Disk full", "a disk that fills during a save in place");
  if (ContentOf(inside) != ByteVector(record_bytes.begin(), record_bytes.begin() + 100))
    faults += "a failed save in place did not leave the part written\n";
  if (entries_of_shut() != shut_entries)
    faults += "a save in place left another file in the folder\n";
  static_cast<void>(::chmod(shut.c_str(), 0700));
  return faults;
}

// Runs PermissionFaults as the user nobody in a child process. Returns the faults, or sets
// `skip` to why the checks cannot run here.
std::string PermissionFaultsAsNobody(const std::string& folder, std::string& skip) {
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) {
    skip = "there is no user nobody";
    return {};
  }
  if (::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
    skip = std::string("cannot give the test folder to nobody: ") + std::strerror(errno);
    return {};
  }
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return std::string("pipe: ") + std::strerror(errno);
  constexpr int kCannotBecomeNobody = 77;
  constexpr unsigned kChildSeconds = 60;
  const pid_t child = ::fork();
  if (child < 0) return std::string("fork: ") + std::strerror(errno);
  if (child == 0) {
    ::close(pipe_ends[0]);
    std::string report;
    int status = 0;
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
        ::setuid(nobody->pw_uid) != 0) {
      report = std::string("cannot become nobody: ") + std::strerror(errno);
      status = kCannotBecomeNobody;
    } else if (::access(folder.c_str(), W_OK | X_OK) != 0) {
      report = "nobody cannot reach the test folder " + folder;
      status = kCannotBecomeNobody;
    } else {
      // A save that blocks ends the child, which the parent reports, instead of the run.
      ::alarm(kChildSeconds);
      report = PermissionFaults(folder);
    }
    const ssize_t written = ::write(pipe_ends[1], report.data(), report.size());
    std::_Exit(written == static_cast<ssize_t>(report.size()) ? status : 1);
  }
  ::close(pipe_ends[1]);
  std::string report;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
  ::close(pipe_ends[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
    return "the child process did not end normally\n" + report;
  if (WEXITSTATUS(status) == kCannotBecomeNobody) skip = report;
  return WEXITSTATUS(status) == kCannotBecomeNobody ? std::string() : report;
}

TEST_F(TaonFileTest, PermissionsAreHonoured) {
  if (::geteuid() != 0) {
    EXPECT_EQ(PermissionFaults(folder_), "");
    return;
  }
  // Root ignores permissions, so the checks run as the user nobody.
  std::string skip;
  const std::string faults = PermissionFaultsAsNobody(folder_, skip);
  if (!skip.empty()) GTEST_SKIP() << "running as root, and " << skip;
  EXPECT_EQ(faults, "");
}

TEST(FileErrorMessageTest, MapsErrorNumbersToMessages) {
  struct Case {
    int error_number;
    const char* message;
  };
  const Case cases[] = {
      {ENOENT, "File not found"},      {ENAMETOOLONG, "Invalid filename"},
      {EINVAL, "Invalid filename"},    {EMFILE, "Too many open files"},
      {ENFILE, "Too many open files"}, {EACCES, "File access denied"},
      {EPERM, "File access denied"},   {EROFS, "File access denied"},
      {EISDIR, "File access denied"},  {ENOSPC, "Disk full"},
      {EDQUOT, "Disk full"},           {EIO, "I/O error 5"},
      {ENOTDIR, "I/O error 20"},       {ELOOP, "I/O error 40"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileErrorMessage(c.error_number), c.message) << c.error_number;
}

}  // namespace
}  // namespace tessaline
