// tessaline-run --verify, the real program: "same bits" for the sidecars of every kind of
// output and of runs that start from a file or stop at a failed step; the first difference,
// by name, for a taon file, a trace, a picture or a sidecar that were changed afterwards; a
// refusal by name for a sidecar that is damaged, another program's or of an unknown version.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "run_support.h"

namespace tessaline {
namespace {

using testing::ContentOf;
using testing::MakeFile;
using testing::MemberText;
using testing::ProgramResult;
using testing::RunProgram;
using testing::ScratchFolder;
using testing::Sha256Sum;
using testing::SidecarOf;
using testing::With;

const std::vector<std::string> kRun = {"--preset", "Sling1", "--brake", "3", "--steps", "300"};

// The folder's runs: o.tess, t.csv (every 25) and p.png of kRun, which --hash names.
struct Outputs {
  ScratchFolder folder;
  std::string out = folder.Path("o.tess"), trace = folder.Path("t.csv"), png = folder.Path("p.png");
  std::string hash;

  Outputs() {
    const ProgramResult result =
        RunProgram(With(kRun, {"--out", out, "--trace", trace, "--every", "25", "--png", png,
                               "--scale", "2", "--hash"}));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    hash = result.out.substr(0, 64);
  }
};

ProgramResult Verify(const std::vector<std::string>& arguments) {
  return RunProgram(With({"--verify"}, arguments));
}

// The text with its first `from` replaced by `to`; the text must hold it.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

void Edit(const std::string& path, const std::string& from, const std::string& to) {
  MakeFile(path, Replaced(ContentOf(path), from, to));
}

TEST(Verify, TheReplayOfEveryRunGivesTheSameBits) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;  // "@" for the folder
    const char* output;
    int exitStatus;
  };
  const Case cases[] = {
      {"a taon file", With(kRun, {"--out", "@/x.tess"}), "x.tess", 0},
      {"a trace", With(kRun, {"--trace", "@/x.csv", "--every", "7"}), "x.csv", 0},
      {"a picture with a trace", With(kRun, {"--png", "@/x.png", "--scale", "5", "--trace", "@/y.csv",
                                              "--every", "100"}),
       "x.png", 0},
      {"a file with values set and the law's form",
       {"--file", "@/start.tess", "--set", "A3=1234.5", "--set", "Different=0.00025", "--form",
        "PES", "--steps", "200", "--out", "@/x.tess"},
       "x.tess", 0},
      {"a run that a step stopped", {"--file", "@/zero.tess", "--steps", "9", "--trace", "@/x.csv",
                                     "--every", "1"},
       "x.csv", 1},
      {"no steps", {"--preset", "Rocket", "--png", "@/x.png"}, "x.png", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string root = folder.Path("").substr(0, folder.Path("").size() - 1);
    MakeFile(folder.Path("zero.tess"), std::string(576, '\0'));
    ASSERT_EQ(RunProgram({"--preset", "BaronMandHorse", "--steps", "50", "--out",
                          folder.Path("start.tess")})
                  .exitStatus,
              0);
    std::vector<std::string> arguments;
    for (std::string a : c.arguments) {
      if (a.starts_with("@")) a = root + a.substr(1);
      arguments.push_back(a);
    }
    const ProgramResult run = RunProgram(arguments);
    ASSERT_EQ(run.exitStatus, c.exitStatus) << run.err;
    const ProgramResult verified = Verify({folder.Path(c.output) + ".provenance.json"});
    EXPECT_EQ(verified.exitStatus, 0) << verified.err;
    EXPECT_EQ(verified.out, "same bits\n");
    EXPECT_EQ(verified.err, "");
  }
}

TEST(Verify, AnOutputElsewhereIsNamedWithFile) {
  Outputs outputs;
  const std::string moved = outputs.folder.Path("moved.csv");
  MakeFile(moved, ContentOf(outputs.trace));
  const ProgramResult result = Verify({outputs.trace + ".provenance.json", "--file", moved});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "same bits\n");
}

TEST(Verify, AChangeAfterTheRunIsNamedAsTheFirstDifference) {
  struct Case {
    const char* name;
    const char* sidecarOf;  // "out", "trace" or "png"
    // Changes the folder's files; gives the line --verify must print.
    std::function<std::string(Outputs&)> change;
  };
  const std::string zeros(64, '0');
  const Case cases[] = {
      {"a byte of the taon file", "out",
       [](Outputs& o) {
         std::string bytes = ContentOf(o.out);
         bytes[100] = static_cast<char>(bytes[100] ^ 1);
         MakeFile(o.out, bytes);
         return "final record of " + o.out + " differs: expected sha256 " + Sha256Sum(o.out) +
                ", got " + o.hash;
       }},
      {"the final hash in the sidecar", "out",
       [&](Outputs& o) {
         Edit(o.out + ".provenance.json", "\"final_sha256\": \"" + o.hash, "\"final_sha256\": \"" + zeros);
         return "final record differs: expected sha256 " + zeros + ", got " + o.hash;
       }},
      {"the brake in the sidecar", "out",
       [](Outputs& o) {
         Edit(o.out + ".provenance.json", "\"brake\": 3", "\"brake\": 1");
         // What the run without the brake reaches, as --hash gives it.
         const ProgramResult unbraked = RunProgram({"--preset", "Sling1", "--steps", "300", "--hash"});
         return "final record differs: expected sha256 " + o.hash + ", got " +
                unbraked.out.substr(0, 64);
       }},
      {"a number of a trace row", "trace",
       [](Outputs& o) {
         // Line 4 is the row of step 50; its x2 is the 7th field.
         const std::string text = ContentOf(o.trace);
         std::size_t line = 0;
         for (int n = 0; n < 3; ++n) line = text.find('\n', line) + 1;
         std::size_t field = line;
         for (int n = 0; n < 6; ++n) field = text.find(',', field) + 1;
         const std::size_t end = text.find(',', field);
         const std::string original = text.substr(field, end - field);
         std::string changed = original;
         changed[changed.size() - 1] = changed.back() == '1' ? '2' : '1';
         MakeFile(o.trace, text.substr(0, field) + changed + text.substr(end));
         return o.trace + " line 4 (step 50) differs in x2: expected " + changed + ", got " + original;
       }},
      {"the last trace row removed", "trace",
       [](Outputs& o) {
         std::string text = ContentOf(o.trace);
         text.erase(text.rfind('\n', text.size() - 2) + 1);
         MakeFile(o.trace, text);
         return o.trace + " ends after line 13; the replay goes on to line 14 (step 300)";
       }},
      {"a row added to the trace", "trace",
       [](Outputs& o) {
         MakeFile(o.trace, ContentOf(o.trace) + "325,0\n");
         return o.trace + " line 15 (step 325) is past the replay's last line, 14";
       }},
      {"a byte of the picture", "png",
       [](Outputs& o) {
         const std::string before = Sha256Sum(o.png);
         std::string bytes = ContentOf(o.png);
         bytes[bytes.size() - 20] = static_cast<char>(bytes[bytes.size() - 20] ^ 0x40);
         MakeFile(o.png, bytes);
         return o.png + " is not the file its sidecar describes: expected sha256 " + before +
                ", got " + Sha256Sum(o.png);
       }},
      {"the pixels' hash in the sidecar", "png",
       [&](Outputs& o) {
         const std::string pixels = MemberText(SidecarOf(o.png), {"output", "pixels_sha256"});
         Edit(o.png + ".provenance.json", pixels, zeros);
         return "picture differs: expected pixels sha256 " + zeros + ", got " + pixels;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outputs outputs;
    const std::string expected = c.change(outputs);
    const std::string& output = std::string(c.sidecarOf) == "out"     ? outputs.out
                                : std::string(c.sidecarOf) == "trace" ? outputs.trace
                                                                      : outputs.png;
    const ProgramResult result = Verify({output + ".provenance.json"});
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_EQ(result.out, expected + "\n");
    EXPECT_EQ(result.err, "");
  }
}

TEST(Verify, ASidecarThatCannotBeTakenIsRefusedByName) {
  struct Case {
    const char* name;
    // Makes the sidecar (or breaks the one of o.tess) and gives its path and the message that
    // follows "--verify PATH".
    std::function<std::pair<std::string, std::string>(Outputs&)> make;
    int exitStatus;
  };
  const Case cases[] = {
      {"cut short",
       [](Outputs& o) {
         const std::string path = o.out + ".provenance.json";
         std::string text = ContentOf(path);
         text.resize(text.size() - 2);  // the closing brace and newline
         MakeFile(path, text);
         const auto lines = std::count(text.begin(), text.end(), '\n');
         return std::pair(path, " is damaged: it is not JSON (line " + std::to_string(lines + 1) +
                                    ", column 1: a ',' or a '}' is expected)");
       },
       3},
      {"not JSON at all",
       [](Outputs& o) {
         const std::string path = o.folder.Path("picture.provenance.json");
         MakeFile(path, ContentOf(o.png));
         return std::pair(path, std::string(" is damaged: it is not JSON (line 1, column 1: not a "
                                            "JSON value)"));
       },
       3},
      {"another program's JSON",
       [](Outputs& o) {
         const std::string path = o.folder.Path("package.provenance.json");
         MakeFile(path, "{\"name\": \"tessaline\", \"version\": \"0.1.0\", \"format\": 3}\n");
         return std::pair(path, std::string(" is not a Tessaline provenance file: its \"format\" "
                                            "is not \"tessaline-provenance\""));
       },
       3},
      {"a JSON array",
       [](Outputs& o) {
         const std::string path = o.folder.Path("list.provenance.json");
         MakeFile(path, "[1, 2]");
         return std::pair(path, std::string(" is not a Tessaline provenance file: it is not a "
                                            "JSON object"));
       },
       3},
      {"another format version",
       [](Outputs& o) {
         const std::string path = o.out + ".provenance.json";
         Edit(path, "\"format_version\": 1", "\"format_version\": 2");
         return std::pair(path, std::string(" has format_version 2, which this program does not "
                                            "read (it reads 1)"));
       },
       3},
      {"a changed start record",
       [](Outputs& o) {
         const std::string path = o.out + ".provenance.json";
         Edit(path, "\"start_record\": \"", "\"start_record\": \"1");
         std::string text = ContentOf(path);
         text.erase(text.rfind('"') - 1, 1);  // keeps its 1152 digits
         MakeFile(path, text);
         return std::pair(path, std::string(" is damaged: its start_sha256 is not the SHA-256 of "
                                            "its start_record"));
       },
       3},
      {"a member of the wrong type",
       [](Outputs& o) {
         const std::string path = o.out + ".provenance.json";
         Edit(path, "\"brake\": 3", "\"brake\": \"3\"");
         return std::pair(path, std::string(" is damaged: its brake is not a whole number from 1 to 5"));
       },
       3},
      {"a member missing",
       [](Outputs& o) {
         const std::string path = o.trace + ".provenance.json";
         Edit(path, "\"every\": 25,\n", "");
         return std::pair(path, std::string(" is damaged: it is a trace's and has no every"));
       },
       3},
      {"a plan's kind in a run's sidecar",
       [](Outputs& o) {
         const std::string path = o.out + ".provenance.json";
         Edit(path, "\"kind\": \"tess\"", "\"kind\": \"table\"");
         return std::pair(path, std::string(" is damaged: its output.kind is table, which only "
                                            "tessaline-sweep writes"));
       },
       3},
      {"a sweep's without its plan",
       [](Outputs& o) {
         const std::string path = o.out + ".provenance.json";
         Edit(path, "\"program\": \"tessaline-run\"", "\"program\": \"tessaline-sweep\"");
         return std::pair(path, std::string(" is damaged: it is a sweep's and has no plan or no "
                                            "runs"));
       },
       3},
      {"no sidecar",
       [](Outputs& o) {
         return std::pair(o.folder.Path("none.tess.provenance.json"), std::string(": File not found"));
       },
       3},
      {"no output beside it",
       [](Outputs& o) {
         const std::string path = o.folder.Path("gone.tess.provenance.json");
         MakeFile(path, ContentOf(o.out + ".provenance.json"));
         return std::pair(path, ": its output " + o.folder.Path("gone.tess") + ": File not found");
       },
       3},
      {"a name that does not say its output",
       [](Outputs& o) {
         const std::string path = o.folder.Path("provenance.json");
         MakeFile(path, ContentOf(o.out + ".provenance.json"));
         return std::pair(path, std::string(": its name does not end in .provenance.json, so its "
                                            "output is not beside it: name the output with --file"));
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outputs outputs;
    const auto [path, message] = c.make(outputs);
    const ProgramResult result = Verify({path});
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.err, "--verify " + path + message + "\n");
    EXPECT_EQ(result.out, "");
  }
}

TEST(Verify, TakesNoOptionButFileAndQuiet) {
  Outputs outputs;
  const std::string sidecar = outputs.out + ".provenance.json";
  const ProgramResult quiet = Verify({sidecar, "--quiet"});
  EXPECT_EQ(quiet.exitStatus, 0) << quiet.err;
  for (const std::vector<std::string>& more :
       {std::vector<std::string>{"--steps", "5"}, {"--preset", "Rocket"}, {"--hash"}}) {
    const ProgramResult result = Verify(With({sidecar}, more));
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, "--verify replays what its provenance file records: " + more[0] +
                              " cannot go with it (only --file, naming the output, and --quiet "
                              "can)\n");
  }
}

}  // namespace
}  // namespace tessaline
