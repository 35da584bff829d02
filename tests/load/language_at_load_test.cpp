// The library reads "TOUCH.INI" in the current directory while it loads. A
// name there that is no regular file (a FIFO, a symlink to /dev/zero) is a
// missing file: the load returns at once, with every message at its default.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "Vantrix.h"
#include "loaded_library.h"
#include "support/wait_until.h"

namespace {

namespace fs = std::filesystem;

TEST(LanguageAtLoad, ATouchIniThatIsNoRegularFileLoadsWithTheDefaults) {
  struct Case {
    const char* name;
    bool fifo;
  } cases[] = {{"FIFO", true}, {"symlink to /dev/zero", false}};
  const fs::path dir = fs::temp_directory_path() / ("vantrix-touch-ini-" + std::to_string(getpid()));
  const fs::path before = fs::current_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path ini = dir / "TOUCH.INI";
    if (c.fifo) {
      ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0);
    } else {
      fs::create_symlink("/dev/zero", ini);
    }
    fs::current_path(dir);

    // Loaded on a thread of its own, so that a load that waits can be seen.
    auto library = std::make_shared<std::unique_ptr<LoadedLibrary>>();
    auto loaded = std::make_shared<std::atomic<bool>>(false);
    std::thread load([library, loaded] {
      *library = std::make_unique<LoadedLibrary>(VANTRIX_SO, Loader::kDlopen);
      *loaded = true;
    });
    const bool inTime = vx::testing::WaitUntil([&] { return loaded->load(); }, 2000);
    if (!inTime && c.fifo) {  // release a load waiting for a writer
      const int writer = open(ini.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) close(writer);
    }
    fs::current_path(before);
    EXPECT_TRUE(inTime);
    if (!inTime) {
      load.detach();  // still reading: nothing more to look at
      continue;
    }
    load.join();
    ASSERT_TRUE((*library)->loaded());
    auto messages = (*library)->Get<VantrixString* (*)()>("GetMsgStringPointer");
    ASSERT_NE(messages, nullptr);
    EXPECT_STREQ(messages()[VANTRIX_MESSAGE_CALHINT].text,
                 "Please touch the blinking symbol until beep or stop blinking");
    library->reset();
  }
  fs::remove_all(dir);
}

}  // namespace
