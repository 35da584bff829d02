// The demo's steps. Each drives the library through its exports on the
// simulated hardware and says in one line what it saw.
#pragma once

#include <string>
#include <vector>

#include "message_loop.h"
#include "simulated_rig.h"

namespace vx::demo {

// Calibration error over a grid of test touches, in pixels.
struct Accuracy {
  std::string when;
  double mean = 0;
  double worst = 0;
};

struct DemoContext {
  SimulatedRig& rig;
  Receiver& receiver;
  std::string outDir;
  std::vector<std::string> pictures;
  std::vector<Accuracy> accuracy;
  // On a display a person watches: how long each target, stroke and mark
  // stays in view before the finger moves on; 0 without a display.
  int watchMs = 0;
};

struct StepResult {
  bool ok = false;
  std::string detail;
};

StepResult ReadAndWriteDriverSettings(DemoContext& c);
StepResult TakePortFromDriver(DemoContext& c);
StepResult IdentifyController(DemoContext& c);
StepResult ReadAndWriteEeprom(DemoContext& c);
StepResult ReportStrokesThroughWorkingPort(DemoContext& c);
StepResult GivePortBackToDriver(DemoContext& c);

// The draw test with the same strokes each time, then the error measured over
// the test grid; WHEN names the calibration state in the report.
StepResult DrawTest(DemoContext& c, const std::string& when, const std::string& picture);
StepResult FourPointCalibration(DemoContext& c);
StepResult TwentyFivePointCalibration(DemoContext& c);
StepResult PivotTestOnTurnedScreen(DemoContext& c);

// printf into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vx::demo
