// The provenance beside every output of the real tessaline-run: each field of the sidecar of a
// taon file, a trace and a picture, against the command line, sha256sum(1), the record that a
// run of no steps writes, --hash and the pixels as Qt decodes them; the picture's text
// chunks; no sidecar beside a stream.

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

#include "file/json_text.h"
#include "file/sha256.h"
#include "run_support.h"

namespace tessaline {
namespace {

namespace fs = std::filesystem;
using testing::ContentOf;
using testing::MemberText;
using testing::ProgramResult;
using testing::RunProgram;
using testing::ScratchFolder;
using testing::Sha256Sum;
using testing::SidecarOf;
using testing::With;

constexpr const char* kNumberType =
#if defined(TESSALINE_SOFT_EXTENDED)
    "soft";
#else
    "x87";
#endif

// The start of the runs: a preset with one entry and the brake changed.
const std::vector<std::string> kStart = {"--preset", "BaronM", "--set", "X2=0.25", "--brake", "3"};

std::string HexToBytes(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// The picture's pixels as Qt decodes the file: red, green and blue bytes, rows from the top.
std::string DecodedRgb(const std::string& path) {
  const QImage image = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB888);
  std::string rgb;
  for (int y = 0; y < image.height(); ++y)
    rgb.append(reinterpret_cast<const char*>(image.constScanLine(y)),
               static_cast<std::size_t>(image.width()) * 3);
  return rgb;
}

std::string Sha256Of(const std::string& bytes) {
  return Sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool IsCommit(const std::string& text) {
  return text == "unknown" ||
         (text.size() == 40 && text.find_first_not_of("0123456789abcdef") == std::string::npos);
}

TEST(Provenance, TheSidecarOfEachOutputNamesItsRunAndHashesItsBytes) {
  ScratchFolder folder;
  // The start record, as a run of no steps writes it.
  const std::string start = folder.Path("start.tess");
  ASSERT_EQ(RunProgram(With(kStart, {"--steps", "0", "--out", start})).exitStatus, 0);
  const std::string startBytes = ContentOf(start);
  ASSERT_EQ(startBytes.size(), 576u);

  struct Case {
    const char* kind;
    std::vector<std::string> output;  // the output's arguments
    const char* every;                // the sidecar's, "(none)" when it has none
    const char* scale;
  };
  const std::string out = folder.Path("o.tess"), trace = folder.Path("t.csv"),
                    png = folder.Path("p.png");
  const Case cases[] = {
      {"tess", {"--out", out}, "(none)", "(none)"},
      {"trace", {"--trace", trace, "--every", "25"}, "25", "(none)"},
      {"png", {"--png", png, "--scale", "3"}, "(none)", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::vector<std::string> arguments = With(With(kStart, {"--steps", "400", "--hash"}), c.output);
    const ProgramResult result = RunProgram(arguments);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::string path = c.output[1];
    const JsonValue sidecar = SidecarOf(path);
    const auto field = [&](std::vector<std::string> names) { return MemberText(sidecar, names); };

    EXPECT_EQ(field({"format"}), "tessaline-provenance");
    EXPECT_EQ(field({"format_version"}), "1");
    EXPECT_EQ(field({"program"}), "tessaline-run");
    EXPECT_EQ(field({"version"}), TESSALINE_TEST_VERSION);
    EXPECT_TRUE(IsCommit(field({"source_commit"}))) << field({"source_commit"});
    std::vector<std::string> commandLine;
    for (const JsonValue& argument : sidecar.Member("command_line")->items)
      commandLine.push_back(argument.text);
    // The program's own name first: under qemu the wrapper that the tests start runs the
    // program by its path, so only the arguments after it are those given.
    ASSERT_FALSE(commandLine.empty());
    EXPECT_TRUE(commandLine.front().ends_with("tessaline-run") ||
                commandLine.front() == testing::RunPath())
        << commandLine.front();
    EXPECT_EQ(std::vector<std::string>(commandLine.begin() + 1, commandLine.end()), arguments);
    EXPECT_EQ(field({"call"}), "(none)");
    EXPECT_EQ(field({"structure"}), "BaronM");
    EXPECT_EQ(field({"form"}), "E");
    EXPECT_EQ(field({"brake"}), "3");
    EXPECT_EQ(field({"steps"}), "400");
    EXPECT_EQ(field({"steps_done"}), "400");
    EXPECT_EQ(field({"every"}), c.every);
    EXPECT_EQ(field({"scale"}), c.scale);
    EXPECT_EQ(field({"stop_message"}), "(none)");
    EXPECT_EQ(HexToBytes(field({"start_record"})), startBytes);
    EXPECT_EQ(field({"start_sha256"}), Sha256Sum(start));
    EXPECT_EQ(field({"final_sha256"}) + "\n", result.out);  // what --hash printed
    EXPECT_EQ(field({"number_type"}), kNumberType);
    EXPECT_EQ(field({"output", "kind"}), c.kind);
    EXPECT_EQ(field({"output", "file"}), path);
    EXPECT_EQ(field({"output", "sha256"}), Sha256Sum(path));
    if (std::string(c.kind) == "tess") {
      EXPECT_EQ(field({"final_sha256"}), Sha256Sum(out));
    }
    if (std::string(c.kind) == "png") {
      EXPECT_EQ(field({"output", "pixels_sha256"}), Sha256Of(DecodedRgb(png)));
    } else {
      EXPECT_EQ(field({"output", "pixels_sha256"}), "(none)");
    }
    EXPECT_NE(field({"machine", "processor"}), "");
    EXPECT_NE(field({"machine", "operating_system"}), "");
    EXPECT_EQ(sidecar.Member("machine")->Member("processor")->kind, JsonValue::Kind::String);
  }
}

// A step that fails still gives outputs, the state of the last completed step, and their
// sidecars say why the run stopped where it did.
TEST(Provenance, TheSidecarOfARunThatAStepStoppedGivesItsMessage) {
  ScratchFolder folder;
  const std::string zero = folder.Path("zero.tess");
  testing::MakeFile(zero, std::string(576, '\0'));  // B = 0: the first step divides by zero
  const ProgramResult result =
      RunProgram({"--file", zero, "--steps", "5", "--out", folder.Path("o.tess")});
  ASSERT_EQ(result.exitStatus, 1) << result.err;
  const JsonValue sidecar = SidecarOf(folder.Path("o.tess"));
  EXPECT_EQ(MemberText(sidecar, {"steps"}), "5");
  EXPECT_EQ(MemberText(sidecar, {"steps_done"}), "0");
  EXPECT_EQ(MemberText(sidecar, {"stop_message"}), "error at step 1: Floating point division by zero");
  EXPECT_EQ(MemberText(sidecar, {"final_sha256"}), Sha256Sum(zero));
  EXPECT_EQ(MemberText(sidecar, {"start_sha256"}), Sha256Sum(zero));
}

// The picture carries the provenance of its run in its text chunks: the same fields as its
// sidecar, but not those that differ from machine to machine or command to command.
TEST(Provenance, ThePictureCarriesItsRunsProvenanceInItsTextChunks) {
  ScratchFolder folder;
  const std::string png = folder.Path("p.png");
  ASSERT_EQ(RunProgram(With(kStart, {"--steps", "200", "--png", png, "--trace",
                                     folder.Path("t.csv"), "--every", "50"}))
                .exitStatus,
            0);
  const JsonValue sidecar = SidecarOf(png);
  const QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
  const auto chunk = [&](const char* key) { return image.text(key).toStdString(); };
  for (const char* key : {"format", "format_version", "program", "version", "source_commit",
                          "structure", "form", "brake", "steps", "steps_done", "every", "scale",
                          "start_sha256", "final_sha256", "start_record"}) {
    EXPECT_EQ(chunk(key), MemberText(sidecar, {key})) << key;
  }
  EXPECT_EQ(chunk("Software"), std::string("tessaline-run ") + TESSALINE_TEST_VERSION);
  for (const char* key : {"command_line", "number_type", "machine", "output"})
    EXPECT_EQ(chunk(key), "") << key;
}

// An output to a stream gets no sidecar: not beside a FIFO or a device (see run_files_test),
// and not in /dev for /dev/stdout, whether standard output is a pipe or a file.
TEST(Provenance, AnOutputToAStreamGetsNoSidecar) {
  ScratchFolder folder;
  const ProgramResult piped = RunProgram({"--preset", "Rocket", "--steps", "10", "--out", "/dev/stdout"});
  EXPECT_EQ(piped.exitStatus, 0) << piped.err;
  EXPECT_EQ(piped.out.size(), 576u);
  const ProgramResult redirected = testing::RunProgramAt(
      "/bin/sh",
      {"-c", "exec \"$0\" --preset Rocket --steps 10 --trace /dev/stdout --every 5 >\"$1\"",
       testing::RunPath(), folder.Path("t.csv")});
  EXPECT_EQ(redirected.exitStatus, 0) << redirected.err;
  EXPECT_NE(ContentOf(folder.Path("t.csv")).find("\n10,"), std::string::npos);
  for (const char* path : {"/dev/stdout.provenance.json", "/proc/self/fd/1.provenance.json"})
    EXPECT_FALSE(fs::exists(path)) << path;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator("/dev", ignored))
    EXPECT_FALSE(entry.path().string().ends_with(".provenance.json")) << entry.path();
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"t.csv"}));
}

}  // namespace
}  // namespace tessaline
