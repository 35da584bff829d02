// The demo runs to its report and leaves a picture of each tool's screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "child_process.h"

namespace vx::tools_test {
namespace {

namespace fs = std::filesystem;

// Runs the demo once into a new directory and checks its exit code, its report and the files it
// leaves. The checks after the directory is made are EXPECTs, so a failing one still lets the
// clean-up at the end run.
TEST(VantrixDemoTest, RunsToItsReportAndWritesItsPictures) {
  // mkdtemp writes the name it chose over the XXXXXX, so the string must be writable, and pattern
  // is the real path afterwards.
  std::string pattern = (fs::temp_directory_path() / "vantrix-demo-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  // This subdirectory is not created here; the demo has to make it.
  const fs::path out = fs::path(pattern) / "pictures";

  const ProcessResult r = RunProgram(VANTRIX_DEMO_EXE, {"--out", out.string()}, 60000);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("FAILED"), std::string::npos) << r.out;
  for (const char* line : {"uncalibrated", "after 4-point", "after 25-point", "all 12 steps worked"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;

  const char* const pictures[] = {"01-draw-test-uncalibrated.png", "02-calibration-4-point.png",
                                  "03-draw-test-after-4-point.png", "04-calibration-25-point.png",
                                  "05-draw-test-after-25-point.png", "06-pivot-test.png"};
  for (const char* name : pictures) {
    SCOPED_TRACE(name);
    EXPECT_NE(r.out.find(name), std::string::npos) << "not named in the report";
    std::ifstream file(out / name, std::ios::binary);
    // The zeros stay when a file is missing or too short, so the comparison below fails instead of
    // reading stale bytes.
    char signature[8] = {};
    file.read(signature, sizeof signature);
    EXPECT_EQ(std::string(signature, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  }
  fs::remove_all(pattern);
}

}  // namespace
}  // namespace vx::tools_test
