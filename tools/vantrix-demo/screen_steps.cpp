// Steps on the screen tools: the draw test with its error measurement, the two
// calibrations done by the virtual finger, and the pivot test.
#include <algorithm>
#include <cmath>

#include "Vantrix.h"
#include "platform/framebuffer.h"
#include "platform/input.h"
#include "screen_reading.h"
#include "steps.h"

namespace vx::demo {
namespace {

using vx::testbed::ScreenPoint;

// Upper limit for each PumpUntil wait below; a condition still false by then fails the step.
constexpr int kWaitMs = 5000;
constexpr int kHeldReports = 55;  // a calibration touch: more than the 50 it needs
constexpr int kTwoTicksMs = 450;  // lets the blinking rings be drawn before a picture
// A picture draws each test touch's error this many pixels long at the worst,
// scaled up by a whole factor of 1 to 10.
constexpr double kWorstErrorDrawn = 24;

// Fits the worst error into kWorstErrorDrawn pixels. A worst of 5 px gives 24 / 5 = 4.8, cut to 4;
// 30 px gives 0, raised to 1; 0.5 px counts as 1.0, and the resulting 24 is lowered to 10. The
// floor of 1.0 also keeps a perfect result from dividing by zero.
int ErrorScale(double worst) {
  return std::clamp(static_cast<int>(kWorstErrorDrawn / std::max(worst, 1.0)), 1, 10);
}

StepResult Fail(std::string why) { return {false, std::move(why)}; }

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

// The demo's touches are laid out on a 1024 x 768 screen and scaled to the one
// the rig has.
ScreenPoint Scaled(const DemoContext& c, ScreenPoint p) {
  // The axes scale independently: on a 2048 x 768 screen (90, 50) becomes (180, 50).
  return {p.x * c.rig.screen().cx / SimulatedRig::kScreenWidth, p.y * c.rig.screen().cy / SimulatedRig::kScreenHeight};
}
std::vector<ScreenPoint> Scaled(const DemoContext& c, std::vector<ScreenPoint> points) {
  for (ScreenPoint& p : points) p = Scaled(c, p);
  return points;
}

// The strokes of every draw test: a frame, a circle and the frame's diagonals,
// clear of the two buttons.
std::vector<std::vector<ScreenPoint>> Strokes() {
  // Points about 8 px apart, both ends included, with at least two intervals. The frame's 844 px
  // top side gives n = 105, so 106 points.
  auto line = [](ScreenPoint a, ScreenPoint b) {
    std::vector<ScreenPoint> points;
    const int n = std::max(2, static_cast<int>(std::hypot(b.x - a.x, b.y - a.y) / 8));
    for (int i = 0; i <= n; ++i) points.push_back({a.x + (b.x - a.x) * i / n, a.y + (b.y - a.y) * i / n});
    return points;
  };
  const ScreenPoint tl{90, 50}, tr{934, 50}, br{934, 540}, bl{90, 540};
  std::vector<ScreenPoint> frame;
  for (auto [a, b] : {std::pair{tl, tr}, {tr, br}, {br, bl}, {bl, tl}}) {
    auto side = line(a, b);
    // The next side begins with this side's last point, so it is left out to avoid sending the
    // corner twice; adding tl after the loop closes the frame.
    frame.insert(frame.end(), side.begin(), side.end() - 1);
  }
  frame.push_back(tl);
  std::vector<ScreenPoint> circle;
  // Runs to 120 inclusive, so the last point falls on the first again and the circle closes: 121
  // points, 3 degrees apart.
  for (int i = 0; i <= 120; ++i) {
    const double a = i * 2 * 3.14159265358979323846 / 120;
    circle.push_back({512 + 170 * std::cos(a), 295 + 170 * std::sin(a)});
  }
  return {frame, circle, line(tl, br), line(tr, bl)};
}

// The test touches: inside the calibration frame, clear of the buttons.
std::vector<ScreenPoint> TestGrid() {
  std::vector<ScreenPoint> grid;
  for (double y : {50.0, 250.0, 420.0, 540.0, 715.0})
    for (double x : {70.0, 300.0, 512.0, 700.0, 960.0}) grid.push_back({x, y});
  return grid;
}

// Takes a Rectangle call in the draw log as the sign that WINDOW has painted. DrawTest clears the
// log before it opens the window, so the record belongs to the current run.
bool Painted(HWND window) {
  for (const vx::platform::DrawRecord& r : vx::platform::GetDrawLog())
    if (r.hwnd == window && r.call == "Rectangle") return true;
  return false;
}

// Sends reports with SEND and dispatches until COUNT tool reports were handled.
bool Deliver(const std::function<void()>& send, size_t count) {
  // Read before SEND runs, so that reports dispatched during it count too. Callers pass the number
  // of touching reports plus one for the lift.
  const size_t before = ToolReportsDispatched();
  send();
  return PumpUntil([&] { return ToolReportsDispatched() >= before + count; }, kWaitMs);
}

// Waits for the tool's end notification; its wParam, or -1.
long ToolResult(DemoContext& c) {
  // Needs the receiver cleared at the start of the step, or an earlier tool's result would end the
  // wait at once.
  if (!PumpUntil([&] { return !c.receiver.toolResults().empty(); }, kWaitMs)) return -1;
  return static_cast<long>(c.receiver.toolResults().back());
}

// The name joins c.pictures only after the file was written, so a failed picture is not listed.
bool Save(DemoContext& c, const std::string& name) {
  if (!SaveScreen(c.outDir, name)) return false;
  c.pictures.push_back(name);
  return true;
}

// What differs between the two calibrations. className must be the class of the window that START
// opens, since Calibrate finds the window by it; pictureAt counts targets from 0.
struct CalibrationKind {
  const char* name;
  const char* className;
  int targets;
  int pictureAt;
  const char* picture;
  int(VANTRIX_STDCALL* start)(void*, const char*, int32_t, int32_t, void*, uint32_t);
};

// Runs a calibration: the finger touches each target where the window draws it.
StepResult Calibrate(DemoContext& c, const CalibrationKind& kind) {
  // Both are emptied before the window opens, so that the result and the first target read below
  // can only come from this run.
  c.receiver.Clear();
  vx::platform::ClearDrawLog();
  if (kind.start(Instance(), c.rig.port(), SimulatedRig::kDevice, 0, c.receiver.window(), kToolDoneMessage) != 1)
    return Fail("the export refused");
  HWND window = FindWindowA(kind.className, nullptr);
  if (window == nullptr) return Fail("no calibration window");
  if (!PumpUntil([&] { return c.rig.portOpen(); }, kWaitMs)) return Fail("the window did not open the port");
  for (int k = 0; k < kind.targets; ++k) {
    std::optional<POINT> target;
    // The condition stores what it finds, so TARGET holds the cross's centre once the wait
    // succeeds.
    if (!PumpUntil([&] { return (target = CurrentTarget(window)).has_value(); }, kWaitMs))
      return Fail(Format("target %d was not shown", k + 1));
    PumpFor(c.watchMs);
    if (k == kind.pictureAt) {
      PumpFor(kTwoTicksMs);
      if (!Save(c, kind.picture)) return Fail("the picture cannot be written");
    }
    // Cleared before the touch, not after it: the window may draw the next cross while the touch
    // is being handled, and a later clear would lose it. With no clear at all, the next round
    // could take this cross for the new target.
    vx::platform::ClearDrawLog();
    // 55 touching reports and the lift make 56 to wait for.
    if (!Deliver([&] { c.rig.TouchAt(target->x, target->y, kHeldReports); }, kHeldReports + 1))
      return Fail(Format("the touch at target %d was not handled", k + 1));
  }
  const long result = ToolResult(c);
  // A timeout comes back from ToolResult as -1 and fails here too.
  if (result != 1) return Fail(Format("the window ended with %ld, not stored", result));
  if (!PumpUntil([&] { return !IsWindow(window); }, kWaitMs)) return Fail("the window did not close");
  return {true, Format("%d targets touched by the finger where they were drawn; stored; picture %s", kind.targets,
                       kind.picture)};
}

}  // namespace

// Runs in a fixed order: strokes, measured test touches, overlays, picture, Escape. The overlays
// go on last because they cover the screen and need the finished figures.
StepResult DrawTest(DemoContext& c, const std::string& when, const std::string& picture) {
  c.receiver.Clear();
  vx::platform::ClearDrawLog();
  if (DoDrawTest(Instance(), c.rig.port(), SimulatedRig::kDevice, 0, c.receiver.window(), kToolDoneMessage) != 1)
    return Fail("the export refused");
  HWND window = FindWindowA("ScreenDrawTestClass", nullptr);
  if (window == nullptr) return Fail("no draw test window");
  if (!PumpUntil([&] { return c.rig.portOpen() && Painted(window); }, kWaitMs))
    return Fail("the window did not open the port and paint");

  std::vector<std::vector<ScreenPoint>> strokes;
  for (const auto& stroke : Strokes()) strokes.push_back(Scaled(c, stroke));
  for (const auto& stroke : strokes) {
    // One report for each point of the stroke, and one for the lift.
    if (!Deliver([&] { c.rig.StrokeThrough(stroke); }, stroke.size() + 1)) return Fail("a stroke was not handled");
    PumpFor(c.watchMs);
  }

  Accuracy accuracy{when};
  const auto grid = Scaled(c, TestGrid());
  std::vector<TestTouch> touches;
  for (const ScreenPoint& p : grid) {
    // StrokeStarts reads back to the last clear, so clearing for each touch leaves only this
    // touch's mark to compare.
    vx::platform::ClearDrawLog();
    if (!Deliver([&] { c.rig.TouchAt(p.x, p.y, 2); }, 3)) return Fail("a test touch was not handled");
    const std::vector<POINT> starts = StrokeStarts(window);
    if (starts.size() != 1) return Fail(Format("a test touch drew %zu start marks", starts.size()));
    // Straight-line distance: a mark 3 px right of the finger and 4 px below it is 5 px off.
    const double error = std::hypot(starts[0].x - p.x, starts[0].y - p.y);
    touches.push_back({p, starts[0]});
    PumpFor(c.watchMs / 4);
    // Each touch adds its share, so the mean is complete only after the last one: with 25 touches,
    // an error of 5 px adds 0.2.
    accuracy.mean += error / grid.size();
    accuracy.worst = std::max(accuracy.worst, error);
  }
  // The picture: the strokes as the tool drew them over where the finger
  // went, and each test touch against its report.
  for (const auto& stroke : strokes) TraceFingerPath(stroke);
  DrawTestTouches(touches, ErrorScale(accuracy.worst), accuracy.mean, accuracy.worst);
  // Taken while the window is still open; the Escape character (27) sent next closes it.
  if (!Save(c, picture)) return Fail("the picture cannot be written");
  vx::platform::InjectChar(window, 27);
  if (!PumpUntil([&] { return !IsWindow(window); }, kWaitMs)) return Fail("Escape did not close the window");
  // The draw test ends with 0, where a calibration ends with 1; a timeout gives -1.
  if (ToolResult(c) != 0) return Fail("no end notification");
  // Added last, so a failed step leaves no figures behind.
  c.accuracy.push_back(accuracy);
  return {true, Format("%zu strokes drawn, picture %s; %zu test touches off by %.1f px on average, %.1f px at worst",
                       strokes.size(), picture.c_str(), grid.size(), accuracy.mean, accuracy.worst)};
}

StepResult FourPointCalibration(DemoContext& c) {
  static const CalibrationKind kind{"4-point", "Calibration4Points", 4, 2, "02-calibration-4-point.png",
                                    Do4PtsCalibration};
  return Calibrate(c, kind);
}

// Index 12 is the thirteenth target, the middle one of the 25 in order.
StepResult TwentyFivePointCalibration(DemoContext& c) {
  static const CalibrationKind kind{"25-point", "Calibration25Points", 25, 12, "04-calibration-25-point.png",
                                    Do25PtsCalibration};
  return Calibrate(c, kind);
}

// Sets the driver's rotation to 0 while the screen counts as turned by 1, presses where such a
// driver would report a touch on the mark, and expects the tool to change the setting to 1.
StepResult PivotTestOnTurnedScreen(DemoContext& c) {
  constexpr uint32_t kStale = 0, kTurned = 1;
  if (SetTouchRotation(kStale) != 1) return Fail("the rotation cannot be set");
  vx::platform::ClearDrawLog();
  if (DoPivotTest(Instance()) != 1) return Fail("the export refused");
  HWND window = FindWindowA("PivotTestClass", nullptr);
  if (window == nullptr) return Fail("no pivot test window");
  std::optional<POINT> mark;
  if (!PumpUntil([&] { return (mark = CurrentTarget(window)).has_value(); }, kWaitMs)) return Fail("no mark drawn");
  PumpFor(kTwoTicksMs);
  const char* picture = "06-pivot-test.png";
  if (!Save(c, picture)) return Fail("the picture cannot be written");

  PumpFor(c.watchMs);
  const POINT press = PressWhereDriverPutsIt(*mark, kStale, kTurned, c.rig.screen());
  // The press goes to the window as a mouse message, already converted; the rig's finger and
  // controller take no part.
  vx::platform::InjectMouseButton(window, WM_LBUTTONDOWN, press.x, press.y);
  if (!PumpUntil([&] { return !IsWindow(window); }, kWaitMs)) return Fail("the press did not close the window");
  // Starts at a value the check rejects, so a call that reports success without filling it in
  // still fails the step.
  uint32_t rotation = 99;
  if (GetTouchRotation(&rotation) != 1 || rotation != kTurned)
    return Fail(Format("the rotation is %u, the screen is turned %u", rotation, kTurned));
  return {true, Format("screen turned a quarter, driver set to %u: the touch on the mark (%ld, %ld) arrived at "
                       "(%ld, %ld); rotation corrected to %u; picture %s",
                       kStale, static_cast<long>(mark->x), static_cast<long>(mark->y), static_cast<long>(press.x),
                       static_cast<long>(press.y), rotation, picture)};
}

}  // namespace vx::demo
