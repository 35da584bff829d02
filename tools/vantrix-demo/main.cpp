// vantrix-demo: the whole system on simulated hardware, through the library's
// exports, with no display. One line per step, a picture of each tool's screen,
// and a short report of the calibration error before and after calibrating.
// Exit code 0 when every step worked, 1 when one failed, 2 for bad arguments.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#ifdef VANTRIX_WITH_X11
#include "platform/x11/x11_display.h"
#endif
#include "message_loop.h"
#include "simulated_rig.h"
#include "steps.h"

namespace {

// The name is padded to 34 characters in the progress line. A std::function lets plain step
// functions stand beside lambdas that pass DrawTest its label and picture name.
struct Step {
  const char* name;
  std::function<vx::demo::StepResult(vx::demo::DemoContext&)> run;
};

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: vantrix-demo [--out DIR] [--display]\n"
               "Runs the touch library on simulated hardware: driver settings, controller\n"
               "commands, a working port, 4- and 25-point calibration, draw and pivot tests.\n"
               "Pictures of the tools' screens go to DIR (default vantrix-demo-out).\n"
               "--display shows the tools on the X display named by DISPLAY, at its size\n"
               "and at a pace to watch.\n");
}

// The order matters. The port is taken from the driver before the controller steps open it
// themselves, and given back before the tools need the driver. Draw tests alternate with
// calibrations, so each one measures what the step before it left: first the uncalibrated record
// written by the settings step, then the 4-point and the 25-point result.
std::vector<Step> Steps() {
  using namespace vx::demo;
  return {
      {"driver settings read and written", ReadAndWriteDriverSettings},
      {"port taken from the driver", TakePortFromDriver},
      {"controller identity", IdentifyController},
      {"EEPROM read and written back", ReadAndWriteEeprom},
      {"working port reports strokes", ReportStrokesThroughWorkingPort},
      {"port given back to the driver", GivePortBackToDriver},
      {"draw test, uncalibrated", [](DemoContext& c) { return DrawTest(c, "uncalibrated", "01-draw-test-uncalibrated.png"); }},
      {"4-point calibration", FourPointCalibration},
      {"draw test after 4-point", [](DemoContext& c) { return DrawTest(c, "after 4-point", "03-draw-test-after-4-point.png"); }},
      {"25-point calibration", TwentyFivePointCalibration},
      {"draw test after 25-point", [](DemoContext& c) { return DrawTest(c, "after 25-point", "05-draw-test-after-25-point.png"); }},
      {"pivot test on a turned screen", PivotTestOnTurnedScreen},
  };
}

// Each calibration must bring the touches closer to the finger.
bool CalibrationImproved(const std::vector<vx::demo::Accuracy>& accuracy) {
  // The entries follow the three draw tests: uncalibrated, after 4-point, after 25-point. The
  // first calibration must lower the mean, the second may only match it: means of 40, 2, 2 pass,
  // while 40, 40, 2 fail. With any other number of entries there is nothing to compare, which
  // counts as no improvement.
  if (accuracy.size() != 3) return false;
  return accuracy[1].mean < accuracy[0].mean && accuracy[2].mean <= accuracy[1].mean;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out = "vantrix-demo-out";
  bool onDisplay = false;
  for (int i = 1; i < argc; ++i) {
    // An --out at the very end, with no folder after it, matches none of the branches and ends in
    // the usage message with exit code 2.
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      out = argv[++i];
    } else if (std::strcmp(argv[i], "--display") == 0) {
      onDisplay = true;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      Usage(stdout);
      return 0;
    } else {
      Usage(stderr);
      return 2;
    }
  }
  std::error_code error;
  // A folder that already exists is no error. The absolute() call sets the error code anew, so a
  // creation that failed is caught by the is_directory test below.
  std::filesystem::create_directories(out, error);
  const std::string outDir = std::filesystem::absolute(out, error).lexically_normal().string();
  if (error || !std::filesystem::is_directory(outDir)) {
    std::fprintf(stderr, "vantrix-demo: cannot create the folder %s\n", out.c_str());
    return 1;
  }

  // The rig's own size and a 1 ms report period hold for a run without a display; with one, they
  // are replaced by the monitor's size and a slower pace.
  SIZE screen{vx::demo::SimulatedRig::kScreenWidth, vx::demo::SimulatedRig::kScreenHeight};
  int watchMs = 0, reportPeriodMs = 1;
  const char* where = "";
#ifdef VANTRIX_WITH_X11
  // Declared outside the block that holds the rig, so the display is still open when the rig and
  // the receiver are torn down.
  std::unique_ptr<vx::platform::x11::Display> display;
  if (onDisplay) {
    std::string why;
    display = vx::platform::x11::Display::Open(nullptr, &why);
    if (!display) {
      std::fprintf(stderr, "vantrix-demo: %s\n", why.c_str());
      return 1;
    }
    const RECT m = display->monitor();
    // A monitor need not begin at 0: one from 1920 to 3840 is 1920 wide.
    screen = SIZE{m.right - m.left, m.bottom - m.top};
    watchMs = 700;
    reportPeriodMs = 4;  // strokes drawn at the pace of a finger
    where = " on the X display";
  }
#else
  if (onDisplay) {
    std::fprintf(stderr, "vantrix-demo: built without the X11 display backend (xcb development files)\n");
    return 1;
  }
#endif

  const auto started = std::chrono::steady_clock::now();
  // Duration to seconds with a fraction: 1500 ms give 1.5.
  auto seconds = [](std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); };
  std::printf("vantrix-demo: simulated driver, controller on a serial port, distorted panel, %ld x %ld screen%s\n",
              static_cast<long>(screen.cx), static_cast<long>(screen.cy), where);

  int failures = 0;
  const std::vector<Step> steps = Steps();
  std::vector<vx::demo::Accuracy> accuracy;
  std::vector<std::string> pictures;
  {
    // The block ends the rig and the receiver before the report is printed, so the results are
    // copied out at its end. The receiver is declared after the rig and therefore goes first; the
    // messages its destructor dispatches still find the rig in place.
    vx::demo::SimulatedRig rig(screen, reportPeriodMs);
    std::string why;
    if (!rig.ok(&why)) {
      std::fprintf(stderr, "vantrix-demo: %s\n", why.c_str());
      return 1;
    }
    vx::demo::Receiver receiver;
    vx::demo::DemoContext context{rig, receiver, outDir, {}, {}, watchMs};
    // A failed step is counted but does not stop the run, so later steps may fail as a consequence
    // of an earlier one.
    for (size_t i = 0; i < steps.size(); ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      const vx::demo::StepResult result = steps[i].run(context);
      failures += result.ok ? 0 : 1;
      std::printf("[%2zu/%zu] %-34s %-6s %s (%.2f s)\n", i + 1, steps.size(), steps[i].name,
                  result.ok ? "ok" : "FAILED", result.detail.c_str(), seconds(std::chrono::steady_clock::now() - t0));
      // Shows each line as its step ends, even when the output goes to a pipe or a file.
      std::fflush(stdout);
    }
    accuracy = context.accuracy;
    pictures = context.pictures;
  }

  std::printf("\ncalibration error over a grid of 25 test touches, in pixels (mean / worst):\n");
  for (const vx::demo::Accuracy& a : accuracy) std::printf("  %-16s %6.1f / %6.1f\n", a.when.c_str(), a.mean, a.worst);
  const bool improved = CalibrationImproved(accuracy);
  if (!improved) {
    std::printf("  the calibrations did not bring the touches closer to the finger\n");
    // Counted like a failed step, so the exit code is 1 even when each step reported ok.
    ++failures;
  }
  std::printf("pictures (%zu) in %s/:\n", pictures.size(), outDir.c_str());
  for (const std::string& p : pictures) std::printf("  %s\n", p.c_str());
  const double total = seconds(std::chrono::steady_clock::now() - started);
  if (failures == 0) {
    std::printf("all %zu steps worked in %.1f s\n", steps.size(), total);
    return 0;
  }
  std::printf("%d of %zu steps FAILED (%.1f s)\n", failures, steps.size(), total);
  return 1;
}
