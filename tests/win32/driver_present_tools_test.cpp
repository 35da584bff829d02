// With the driver present: the 25-point calibration, the draw test and the pivot
// test against the driver's own settings. The two port tools take the
// controller's port from the driver that holds it and give it back at their
// close; the pivot test works on the driver's rotation setting alone.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver_present_controller.h"

namespace {

constexpr uint32_t kBeepCode = 0x80000490, kGetFilterCode = 0x80000494;
constexpr uint32_t kGetRotationCode = 0x80000498, kSetRotationCode = 0x8000049C;
constexpr uint32_t kGetBoundCode = 0x800004E4;

// Offsets in the record's body, which follows the 4-byte device index.
constexpr size_t kFourPointCorners = 0, kFlags = 60, kGridCorners = 64, kGridDeltaX = 96, kGridDeltaY = 196;

int32_t BodyInt(const DevicePanelParameter& record, size_t offset) {
  int32_t value;
  std::memcpy(&value, record.body + offset, 4);
  return value;
}

std::vector<int32_t> BodyInts(const DevicePanelParameter& record, size_t offset, size_t count) {
  std::vector<int32_t> values(count);
  std::memcpy(values.data(), record.body + offset, count * 4);
  return values;
}

void PutBodyInts(DevicePanelParameter& record, size_t offset, const std::vector<int32_t>& values) {
  std::memcpy(record.body + offset, values.data(), values.size() * 4);
}

uint16_t Flags(const DevicePanelParameter& record) {
  uint16_t flags;
  std::memcpy(&flags, record.body + kFlags, 2);
  return flags;
}

// 25 touches of the 5 x 5 grid played on raw positions 104, 560, 1024, 1488 and
// 1944 on each axis. The corners span 1840, so the fit scales each offset from
// the bottom-left corner by 1843 / 1840 (truncated) and adds 102: 102, 558,
// 1023, 1488, 1945 against the targets 102, 512, 1024, 1535, 1945.
constexpr int kPlayedGrid[5] = {104, 560, 1024, 1488, 1944};
constexpr int32_t kGridDelta[5] = {0, 46, -1, -47, 0};

TEST_F(DriverPresentWithController, GridCalibrationStoresItsCorrectionInTheDriversRecord) {
  // A known record: an earlier 4-point calibration, other flag bits set, the
  // 25-point correction off, and every other byte a pattern.
  DevicePanelParameter before{};
  before.device = 0;
  for (size_t i = 0; i < sizeof before.body; ++i) before.body[i] = static_cast<uint8_t>(i * 5 + 3);
  PutBodyInts(before, kFourPointCorners, {90, 110, 1900, 120, 1910, 1930, 95, 1920});
  const uint16_t otherFlags = 0xA5A4;
  std::memcpy(before.body + kFlags, &otherFlags, 2);
  StoreRecord(before);

  std::vector<PlayedTouch> touches;
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 5; ++column) touches.push_back({kPlayedGrid[column], kPlayedGrid[row], 52});
  // Four touches a packet. The first packet's delay covers the sending of the
  // rest and the tool's start; the others follow it in order.
  for (size_t i = 0; i < touches.size(); i += 4) {
    const std::vector<PlayedTouch> some(touches.begin() + i, touches.begin() + std::min(i + 4, touches.size()));
    ASSERT_TRUE(PlayTouches(*dll, port, i == 0 ? 2500 : 0, some));
  }
  HoldThePort();
  driver.ClearLog();

  ASSERT_EQ(StartTool("_Do25PtsCalibration@24"), 1);
  ASSERT_TRUE(WaitForDone(30000));
  const auto done = caller.Only(kDoneMessage);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].wParam, 1u);
  EXPECT_EQ(done[0].lParam, 0);
  ExpectPortHandedBack();
  EXPECT_EQ(driver.State().settings.beeps, 25);  // one at the 50th report of each touch

  const std::vector<PalmlinkTestLogEntry> log = driver.Log();
  const int disconnect = Find(log, kDisconnectCode, 0);
  const int set = Find(log, kSetPanelCode, disconnect);
  EXPECT_GE(disconnect, 0);
  EXPECT_GT(Find(log, kGetPanelCode, disconnect), disconnect);
  EXPECT_GT(set, disconnect);
  EXPECT_GT(Find(log, kReconnectCode, set), set);
  EXPECT_EQ(Find(log, kSetPanelCode, set + 1), -1);  // one write

  const DevicePanelParameter after = StoredRecord();
  EXPECT_EQ(after.device, 0);
  EXPECT_EQ(BodyInts(after, kFourPointCorners, 8),
            (std::vector<int32_t>{102, 102, 1945, 102, 1945, 1945, 102, 1945}));
  EXPECT_EQ(BodyInts(after, kGridCorners, 8),
            (std::vector<int32_t>{104, 104, 1944, 104, 1944, 1944, 104, 1944}));
  // Node (column c, row r) is element c x 5 + r of each correction array.
  for (int c = 0; c < 5; ++c) {
    for (int r = 0; r < 5; ++r) {
      SCOPED_TRACE("column " + std::to_string(c) + ", row " + std::to_string(r));
      EXPECT_EQ(BodyInt(after, kGridDeltaX + 4 * (c * 5 + r)), kGridDelta[c]);
      EXPECT_EQ(BodyInt(after, kGridDeltaY + 4 * (c * 5 + r)), kGridDelta[r]);
    }
  }
  EXPECT_EQ(Flags(after), otherFlags | 1);
  // The reserved bytes are carried through unchanged.
  EXPECT_EQ(std::memcmp(after.body + 32, before.body + 32, 28), 0);
  EXPECT_EQ(std::memcmp(after.body + 62, before.body + 62, 2), 0);
}

// The draw test reads the smoothing and edge-stretch coefficients from the
// driver when its window is created, and maps through them: with the frame's
// own corners a touch at raw (0, 0) maps to (-102, -102); the low-X stretch of
// 50 % puts it at calibrated x 51, the low-Y stretch of 0 % onto the bottom
// edge of the frame, y 102.
TEST_F(DriverPresentWithController, DrawTestReadsTheDriversCoefficients) {
  DevicePanelParameter record{};
  record.device = 0;
  PutBodyInts(record, kFourPointCorners, {102, 102, 1945, 102, 1945, 1945, 102, 1945});
  StoreRecord(record);
  PalmlinkTestState state = driver.State();
  const int32_t filter[8] = {5, 6, 7, 8, 40, 2, 300, 1};
  const int32_t bound[6] = {50, 100, 100, 0, 0, 0};
  std::memcpy(state.settings.filter, filter, sizeof filter);
  std::memcpy(state.settings.bound, bound, sizeof bound);
  driver.WriteState(state);

  ASSERT_TRUE(PlayTouches(*dll, port, 1200, {{0, 0, 20}}));
  HoldThePort();
  driver.ClearLog();
  ASSERT_EQ(StartTool("_DoDrawTest@24"), 1);

  // Screen position of a point in report units, as the draw test scales it.
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  auto screenX = [&](int x) { return static_cast<int>(width * (x / 65536.0)); };
  auto screenY = [&](int y) { return height - static_cast<int>(height * (y / 65536.0)); };
  HDC screen = GetDC(nullptr);
  auto redAt = [&](int x, int y) { return GetPixel(screen, x, y) == RGB(255, 0, 0); };
  const bool drawn = PumpUntil([&] { return redAt(screenX(51 * 32), screenY(102 * 32)); }, 5000);
  // Neither the unstretched x nor a stretch taken from the other axis.
  const bool unstretchedX = redAt(screenX(102 * 32), screenY(102 * 32));
  const bool swappedAxes = redAt(screenX(102 * 32), screenY(51 * 32));
  ReleaseDC(nullptr, screen);
  EXPECT_TRUE(drawn) << "no end mark at the stretched position";
  EXPECT_FALSE(unstretchedX);
  EXPECT_FALSE(swappedAxes);

  HWND window = FindWindowA("ScreenDrawTestClass", nullptr);
  ASSERT_NE(window, nullptr);
  PostMessageA(window, WM_CHAR, 27, 0);
  ASSERT_TRUE(WaitForDone(3000));
  const auto done = caller.Only(kDoneMessage);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].wParam, 0u);
  EXPECT_EQ(done[0].lParam, 0);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }, 1000));
  ExpectPortHandedBack();

  // Both read once, with their records' sizes, while the driver had let go of the port.
  const std::vector<PalmlinkTestLogEntry> log = driver.Log();
  const int disconnect = Find(log, kDisconnectCode, 0);
  const int filterRead = Find(log, kGetFilterCode, disconnect);
  const int boundRead = Find(log, kGetBoundCode, disconnect);
  const int reconnect = Find(log, kReconnectCode, disconnect);
  ASSERT_GE(disconnect, 0);
  ASSERT_GT(filterRead, disconnect);
  ASSERT_GT(boundRead, disconnect);
  EXPECT_LT(filterRead, reconnect);
  EXPECT_LT(boundRead, reconnect);
  EXPECT_EQ(log[filterRead].outputSize, sizeof(FilterCoefficients));
  EXPECT_EQ(log[boundRead].outputSize, sizeof(BoundCoefficients));
  EXPECT_EQ(Find(log, kGetFilterCode, filterRead + 1), -1);
  EXPECT_EQ(Find(log, kGetBoundCode, boundRead + 1), -1);
}

// The pivot test corrects the driver's rotation by the quarter of the screen in
// which the press lands (the mark is in the lower-right quarter); the centre
// itself counts as lower right.
using DriverPresentPivot = DriverPresent;

TEST_F(DriverPresentPivot, PressCorrectsTheDriversRotation) {
  struct Case {
    const char* quarter;
    double fx, fy;  // press position as a fraction of the screen
    uint32_t before, after;
  };
  const Case cases[] = {
      {"upper right", 0.75, 0.25, 3, 0}, {"lower left", 0.25, 0.75, 0, 3}, {"upper left", 0.25, 0.25, 1, 3},
      {"lower right", 0.75, 0.75, 2, 2}, {"centre", 0.5, 0.5, 1, 1},
  };
  auto pivot = dll->Get<VX_FN(DoPivotTest)>("_DoPivotTest@4");
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quarter);
    PalmlinkTestState state = driver.State();
    state.settings.rotation = c.before;
    driver.WriteState(state);
    const int beeps = driver.State().settings.beeps;
    driver.ClearLog();

    ASSERT_EQ(pivot(GetModuleHandleA(nullptr)), 1);
    HWND window = FindWindowA("PivotTestClass", nullptr);
    ASSERT_NE(window, nullptr);
    const int x = static_cast<int>(width * c.fx), y = static_cast<int>(height * c.fy);
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, static_cast<LPARAM>((y << 16) | x));
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }, 2000));

    EXPECT_EQ(driver.State().settings.rotation, c.after);
    EXPECT_EQ(driver.State().settings.beeps, beeps + 1);
    const std::vector<PalmlinkTestLogEntry> log = driver.Log();
    const int get = Find(log, kGetRotationCode, 0);
    const int set = Find(log, kSetRotationCode, get);
    ASSERT_GE(get, 0);
    ASSERT_GT(set, get);
    EXPECT_EQ(LoggedInput(log[set]), std::vector<uint8_t>({static_cast<uint8_t>(c.after), 0, 0, 0}));
    EXPECT_EQ(Find(log, kSetRotationCode, set + 1), -1);
    EXPECT_GT(Find(log, kBeepCode, set), set);
  }
}

}  // namespace
