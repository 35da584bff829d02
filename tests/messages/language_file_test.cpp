// Language files that are not what they seem: a name that is no regular file
// (a FIFO, a symlink to /dev/zero, a directory) is a missing file; a value with
// a NUL byte ends at it; a load that runs out of memory throws nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "Vantrix.h"
#include "fixture_path.h"
#include "messages/message_table.h"
#include "support/failing_new.h"
#include "support/wait_until.h"

namespace {

namespace fs = std::filesystem;

const char kCalHintDefault[] = "Please touch the blinking symbol until beep or stop blinking";

std::string Text(int index) { return GetMsgStringPointer()[index].text; }

int HeaderLength(int index) {
  return (reinterpret_cast<const VantrixStringHeader*>(GetMsgStringPointer()[index].text) - 1)->length;
}

class LanguageFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vantrix-language-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    UpdateLanguage(nullptr);
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

// UpdateLanguage(PATH) on a thread of its own; true when it returned within a
// second. A load left waiting on a FIFO is released by opening its other end.
bool UpdatesInTime(const fs::path& path) {
  std::atomic<bool> done{false};
  std::thread load([&] {
    UpdateLanguage(path.c_str());
    done = true;
  });
  const bool inTime = vx::testing::WaitUntil([&] { return done.load(); }, 1000);
  if (!inTime) {
    const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) close(writer);
  }
  if (vx::testing::WaitUntil([&] { return done.load(); }, 2000)) {
    load.join();
  } else {
    load.detach();  // still reading: the test has failed
  }
  return inTime;
}

TEST_F(LanguageFile, ANameThatIsNoRegularFileGivesTheDefaults) {
  struct Case {
    const char* name;
    void (*make)(const fs::path&);
  } cases[] = {
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"symlink to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"directory", [](const fs::path& p) { fs::create_directory(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir_ / "TOUCH.INI";
    c.make(path);
    UpdateLanguage(FixturePath("language_calhint_only.ini").c_str());
    ASSERT_EQ(Text(36), "Only the prompt");
    EXPECT_TRUE(UpdatesInTime(path));
    EXPECT_EQ(Text(36), kCalHintDefault);
    EXPECT_EQ(Text(33), "Quorvel");
    fs::remove(path);
  }
}

TEST_F(LanguageFile, AValueWithANulByteEndsAtIt) {
  const fs::path path = dir_ / "nul.ini";
  {
    std::ofstream out(path, std::ios::binary);
    const char bytes[] = "[Msg String]\nCalHint=ab\0cd\nQuit= Ende \0 x\nAbout=Info\n";
    out.write(bytes, sizeof bytes - 1);
  }
  UpdateLanguage(path.c_str());
  EXPECT_EQ(Text(36), "ab");
  EXPECT_EQ(HeaderLength(36), 2);
  EXPECT_EQ(Text(26), "Ende");  // blanks before the NUL byte are trimmed
  EXPECT_EQ(HeaderLength(26), 4);
  EXPECT_EQ(Text(25), "Info");  // the lines after it are read as before
}

TEST_F(LanguageFile, ALoadThatRunsOutOfMemoryThrowsNothing) {
  const std::string path = FixturePath("language_de.ini");
  const MessageTable full(path.c_str());
  // Allocation n fails, for every n until a load needs fewer allocations.
  for (long n = 1; n < 100000; ++n) {
    std::optional<MessageTable> table;
    vx::testing::FailAllocation(static_cast<int>(n));
    EXPECT_NO_THROW(table.emplace(path.c_str())) << "allocation " << n;
    const bool failed = vx::testing::AllocationFailed();
    if (!table) break;
    for (int i = 0; i < kMessageCount; ++i) {
      const CString& entry = (*table)[i];
      // An entry is the file's text, its default, or what it was before (empty).
      const std::string text(entry);
      EXPECT_TRUE(text == std::string(full[i]) || text == MessageTable::DefaultText(i) || text.empty())
          << "allocation " << n << ", entry " << i << ": " << text;
      EXPECT_EQ(entry.GetLength(), static_cast<int>(std::strlen(entry))) << "allocation " << n << ", entry " << i;
    }
    if (!failed) break;  // the whole load ran without the failure
  }
}

}  // namespace
