// The display programs as a person runs them on an X server with no touch
// driver: each starts the simulated one, shows its tool, and ends by what the
// person does with the mouse and keyboard (played through XTEST); the mouse's
// left button is the try-out finger.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tools/child_process.h"
#include "x_client.h"

namespace vx::x11_test {
namespace {

using vx::tools_test::ChildProcess;
using vx::tools_test::ProcessResult;

constexpr uint32_t kEscape = 0xFF1B;
constexpr int kWaitMs = 10000;

struct Person {
  XClient& x;
  RECT screen;
  int width() const { return screen.right - screen.left; }
  int height() const { return screen.bottom - screen.top; }
  // Holds the left button at (X, Y) for MS milliseconds: at about a hundred
  // reports a second, well over the 50 a calibration touch needs. Sleeps, as a
  // person's hand: the program is another process, which tells this one
  // nothing; after the release it has time to take it before the next press.
  void Hold(int px, int py, int ms) {
    x.MoveTo(px, py);
    x.Button(1, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    x.Button(1, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  // Centre of 4-point target K (bottom-left, bottom-right, top-right, top-left).
  POINT Corner(int k) const {
    const int tx = (k == 1 || k == 2) ? 1945 : 102, ty = k >= 2 ? 1945 : 102;
    return {static_cast<LONG>(tx * (width() / 2047.0)), height() - static_cast<LONG>(ty * (height() / 2047.0))};
  }
};

bool WaitFor(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // A sleep between two looks at the server or at another process.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST(DisplayPrograms, RunTheirToolAndEndAsThePersonDoes) {
  XClient x;
  ASSERT_TRUE(x.ok()) << "no X server: run the suite under scripts/with-xvfb.sh";
  const vx::platform::ScreenImage before = x.Capture(x.ScreenRect());
  struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> arguments;
    std::function<void(Person&)> act;
    int exitCode;
    const char* says;
  } cases[] = {
      {"4-point calibration with the mouse finger", VANTRIX_CALIBRATE_EXE, {"COM9"},
       [](Person& p) {
         for (int k = 0; k < 4; ++k) p.Hold(p.Corner(k).x, p.Corner(k).y, 1500);
       },
       0, "4-point calibration stored in the driver"},
      {"25-point calibration, Escape", VANTRIX_CALIBRATE_EXE, {"--25", "COM9"}, [](Person& p) { p.x.Key(kEscape); },
       1, "cancelled or timed out"},
      {"4-point calibration, right button", VANTRIX_CALIBRATE_EXE, {"COM9"},
       [](Person& p) { p.x.Click(p.width() / 2, p.height() / 2, 3); }, 1, "cancelled or timed out"},
      {"draw test, a stroke dragged with the mouse finger, then Escape", VANTRIX_DRAWTEST_EXE,
       {"--device", "2", "COM9"},
       [](Person& p) {
         p.x.MoveTo(p.width() * 3 / 10, p.height() * 3 / 10);
         p.x.Button(1, true);
         for (int i = 1; i <= 30; ++i) {
           p.x.MoveTo(p.width() * 3 / 10 + i * p.width() / 100, p.height() * 3 / 10 + i * 3);
           std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a hand's pace
         }
         p.x.Button(1, false);
         EXPECT_TRUE(WaitFor([&] { return p.x.Capture(p.screen).Count(RGB(255, 255, 0), 0, 0, p.width(), p.height()) > 0; }))
             << "no yellow stroke on the screen";
         p.x.Key(kEscape);
       },
       0, "vantrix-drawtest: ended"},
      {"pivot test, upper right", VANTRIX_PIVOT_EXE, {},
       [](Person& p) { p.x.Click(p.width() * 3 / 4, p.height() / 4, 1); }, 0,
       "rotation 0 quarter turns before, 1 after"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProcess child(c.program, c.arguments);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(WaitFor([&] { return x.MappedWindows().size() == 1 || child.Exited(); }));
    ASSERT_FALSE(child.Exited()) << child.Wait(0).err;
    // The tool fills the screen, and the keyboard is its own from then on.
    EXPECT_EQ(x.MappedWindows()[0].right - x.MappedWindows()[0].left, x.ScreenRect().right);
    // A sleep: the program, another process, says nothing when it has taken
    // the keyboard after its window is mapped.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Person person{x, x.ScreenRect()};
    c.act(person);
    const ProcessResult r = child.Wait(kWaitMs);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("no touch driver runs"), std::string::npos) << r.out;
    x.Sync();
    EXPECT_TRUE(x.MappedWindows().empty());
    EXPECT_EQ(DifferingPixels(x.Capture(x.ScreenRect()), before), 0u);
  }
}

TEST(DisplayPrograms, RefuseWithoutADisplayOrAPort) {
  struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> arguments;
    bool withDisplay;
    int exitCode;
    const char* says;  // on standard error
  } cases[] = {
      {"no DISPLAY", VANTRIX_PIVOT_EXE, {}, false, 3, "DISPLAY is not set"},
      {"no port", VANTRIX_CALIBRATE_EXE, {"--25"}, true, 2, "usage: vantrix-calibrate"},
      {"bad device", VANTRIX_DRAWTEST_EXE, {"--device", "x", "COM9"}, true, 2, "usage: vantrix-drawtest"},
  };
  const std::string display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.withDisplay) unsetenv("DISPLAY");
    const ProcessResult r = vx::tools_test::RunProgram(c.program, c.arguments, kWaitMs);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace vx::x11_test
