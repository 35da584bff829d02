// vantrixd's command line.
#include <gtest/gtest.h>

#include <cstdlib>

#include "daemon/options.h"

namespace {

// Checks how command lines turn into daemon options, and which ones are refused. Parse builds an
// argv as main would get it, program name first, and passes it to ParseCommandLine. The name is
// inserted before the pointers are taken, because argv points into the strings of words and a
// later insertion would leave those pointers dangling.
bool Parse(std::vector<std::string> words, vx::daemon::CommandLine* line, std::string* message) {
  words.insert(words.begin(), "vantrixd");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  return vx::daemon::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), line, message);
}

// The empty word after --state is a value and gives an empty path; the same flag with no word
// after it is refused below.
TEST(DaemonCommandLine, TakesControllersScreenAndPaths) {
  vx::daemon::CommandLine line;
  std::string message;
  ASSERT_TRUE(Parse({"--port", "0=COM1", "--port", "3=TOUCH2", "--screen", "1280x800", "--resolution", "5",
                     "--socket", "/tmp/x.sock", "--state", "", "--uinput", "/dev/null"},
                    &line, &message))
      << message;
  using Ports = std::vector<std::pair<int32_t, std::string>>;
  EXPECT_EQ(line.daemon.ports, (Ports{{0, "COM1"}, {3, "TOUCH2"}}));
  EXPECT_EQ(line.daemon.screen.width, 1280);
  EXPECT_EQ(line.daemon.screen.height, 800);
  EXPECT_EQ(line.daemon.screen.resolution, 5);
  EXPECT_EQ(line.daemon.socketPath, "/tmp/x.sock");
  EXPECT_EQ(line.daemon.statePath, "");
  EXPECT_EQ(line.uinputPath, "/dev/null");
}

TEST(DaemonCommandLine, TheSocketDefaultsToThePlatformsPathForTheDriver) {
  vx::daemon::CommandLine line;
  std::string message;
  setenv("VANTRIX_SOCKET_PALMLINK", "/tmp/elsewhere.sock", 1);
  ASSERT_TRUE(Parse({}, &line, &message));
  EXPECT_EQ(line.daemon.socketPath, "/tmp/elsewhere.sock");
  unsetenv("VANTRIX_SOCKET_PALMLINK");
  // The same line is parsed again, so this parse must replace the path the first one left in it.
  ASSERT_TRUE(Parse({}, &line, &message));
  EXPECT_EQ(line.daemon.socketPath, "/run/vantrix/palmlink.sock");
}

class BadCommandLine : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(BadCommandLine, IsRefusedWithAMessage) {
  vx::daemon::CommandLine line;
  std::string message;
  EXPECT_FALSE(Parse(GetParam(), &line, &message));
  EXPECT_FALSE(message.empty());
}

// Each row has one thing wrong: no '=', an index that is no number, an empty port name, a missing
// height, a zero width (0x800 read as 0 by 800), a negative resolution, a flag without its value,
// and an unknown flag.
INSTANTIATE_TEST_SUITE_P(Lines, BadCommandLine,
                         ::testing::Values(std::vector<std::string>{"--port", "COM1"},
                                           std::vector<std::string>{"--port", "x=COM1"},
                                           std::vector<std::string>{"--port", "0="},
                                           std::vector<std::string>{"--screen", "1280"},
                                           std::vector<std::string>{"--screen", "0x800"},
                                           std::vector<std::string>{"--resolution", "-1"},
                                           std::vector<std::string>{"--state"},
                                           std::vector<std::string>{"--frobnicate", "1"}));

}  // namespace
