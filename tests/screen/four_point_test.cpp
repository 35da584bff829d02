// What only the 4-point calibration does: corners stored in order on every
// attachment, averages over the whole touch, the 25-point correction applied
// to its samples, and the prompt and crosses on the screen.
#include <gtest/gtest.h>

#include <cstring>

#include "calibration_kinds.h"
#include "platform/framebuffer.h"

namespace vx::screen_test {
namespace {

class FourPointTest : public ToolTest {
 protected:
  // With no argument the tests run on a serial attachment; the parameterised class below passes
  // its own.
  explicit FourPointTest(Attachment attachment = Attachment::Serial) : ToolTest(attachment) {}
  // Starts the calibration as a calling program would and returns its window. The final PumpQueued
  // lets the tool handle the messages its start left behind, so a test can touch the first cross
  // straight away.
  HWND StartTool() {
    EXPECT_EQ(Do4PtsCalibration(instance(), port(), kDevice, pnp(), receiver(), kDoneMessage), 1);
    HWND window = Tool(kFourPoint.className);
    EXPECT_NE(window, nullptr);
    PumpQueued();
    return window;
  }
  // Touches cross k at its screen position. The default of 60 reports gives the tool a touch long
  // enough to measure.
  void TouchCross(int k, int reports = 60) { Touch(kFourPoint.Cross(k).x, kFourPoint.Cross(k).y, reports); }
};

// Runs its tests once for each attachment, handed to the fixture through GetParam. StartTool then
// passes pnp() as 1 for the PnP attachment and 0 for the others.
class FourPointOnEveryAttachment : public FourPointTest, public ::testing::WithParamInterface<Attachment> {
 protected:
  FourPointOnEveryAttachment() : FourPointTest(GetParam()) {}
};

TEST_P(FourPointOnEveryAttachment, FourCornersAreStoredInOrder) {
  driver->setPanelRecord(kDevice, BytesOf(PatternedRecord(kDevice)));
  const PanelRecord before = DriverRecord();
  // The distortion moves the raw readings away from the ideal targets, so a tool that stored the
  // ideal corners instead of the measured ones would fail below.
  finger->SetDistortion({25, -30, 0.9, 0.95, 2.0, false, 0});
  StartTool();
  // While the calibration runs the driver has given up the port. The checks at the end expect it
  // back after exactly one reconnect.
  EXPECT_FALSE(driver->holdsPort(kDevice));
  for (int k = 0; k < 4; ++k) TouchCross(k);
  EXPECT_EQ(WaitForNotification(), 1);
  EXPECT_EQ(Beeps(), 4);

  const PanelRecord after = DriverRecord();
  for (int k = 0; k < 4; ++k) {
    // The expected corner is read from the same distorted panel at the same cross, so index k also
    // proves the storing order.
    const vx::testbed::RawPoint raw = finger->RawAt(kFourPoint.Cross(k).x, kFourPoint.Cross(k).y);
    EXPECT_EQ(after.fourPointCorners.corner[k].x, raw.x) << k;
    EXPECT_EQ(after.fourPointCorners.corner[k].y, raw.y) << k;
  }
  const auto* a = reinterpret_cast<const uint8_t*>(&after);
  const auto* b = reinterpret_cast<const uint8_t*>(&before);
  // The four corners take 4 x 2 x 4 = 32 bytes, which are bytes 4 to 35 of the 300-byte record.
  // Everything before and after them must still hold the old pattern.
  EXPECT_EQ(std::memcmp(a, b, 4), 0);
  EXPECT_EQ(std::memcmp(a + 36, b + 36, 300 - 36), 0);
  EXPECT_EQ(Tool(kFourPoint.className), nullptr);
  EXPECT_TRUE(driver->holdsPort(kDevice));
  EXPECT_EQ(driver->reconnects(kDevice), 1);
}

INSTANTIATE_TEST_SUITE_P(Attachments, FourPointOnEveryAttachment, ::testing::ValuesIn(vx::testing::AllAttachments()),
                         vx::testing::AttachmentParamName);

TEST_F(FourPointTest, EveryReportOfATouchIsAveraged) {
  StartTool();
  // 40 reports at raw (400, 300) and 40 at (500, 340): the mean of all 80.
  std::vector<vx::testbed::RawPoint> stroke(40, {400, 300, true});
  stroke.insert(stroke.end(), 40, {500, 340, true});
  // The lifting report ends the touch. It is part of stroke.size(), so Deliver waits for 81
  // reports, but not part of the mean: x is (40 * 400 + 40 * 500) / 80 = 450 and y is 320.
  stroke.push_back({500, 340, false});
  Deliver([&] { controller->firmware().Stroke(stroke); }, stroke.size());
  for (int k = 1; k < 4; ++k) TouchCross(k);
  EXPECT_EQ(WaitForNotification(), 1);
  EXPECT_EQ(DriverRecord().fourPointCorners.corner[0].x, 450);
  EXPECT_EQ(DriverRecord().fourPointCorners.corner[0].y, 320);
}

// The same raw touches are measured with the stored 25-point correction off and on. The correction
// is subtracted from each sample, so 102 becomes 102 - 10 = 92.
TEST_F(FourPointTest, SamplesPassThroughAnExistingGridCorrection) {
  struct Case {
    const char* name;
    bool grid;
    int32_t expected;
  } cases[] = {{"no 25-point correction", false, 102}, {"corrections of 10", true, 92}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelRecord record = PatternedRecord(kDevice);
    // Bit 0 of the flags switches the 25-point correction on. The deltas are filled in for both
    // cases, so only this bit makes the difference.
    record.flags = c.grid ? 0x0001 : 0x0000;
    record.gridCorners = kFrameCorners;
    // Equal deltas at all 25 nodes make the result independent of where in the grid the sample
    // falls.
    for (int n = 0; n < 25; ++n) record.gridDeltaX[n] = record.gridDeltaY[n] = 10;
    driver->setPanelRecord(kDevice, BytesOf(record));
    StartTool();
    for (int k = 0; k < 4; ++k) {
      // Raw (102, 102) throughout: packed 0x0CC00CC0.
      Deliver(
          [&] {
            controller->firmware().Touch(102, 102, 50);
            controller->firmware().Release();
          },
          51);
    }
    EXPECT_EQ(WaitForNotification(), 1);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(DriverRecord().fourPointCorners.corner[k].x, c.expected);
      EXPECT_EQ(DriverRecord().fourPointCorners.corner[k].y, c.expected);
    }
    // A 4-point run leaves the flags alone, whereas a 25-point run sets bit 0.
    EXPECT_EQ(DriverRecord().flags, record.flags);
    // Without this the next case's WaitForNotification would return at once with the old
    // notification.
    ClearNotifications();
  }
}

TEST_F(FourPointTest, CrossesAndPromptOnTheScreen) {
  StartTool();
  // The reference point is (512, 307), as 768 * 0.4 = 307.2 is cut to a whole pixel.
  const POINT prompt{kScreenWidth / 2, static_cast<LONG>(kScreenHeight * 0.4)};
  bool textFound = false;
  for (const vx::platform::DrawRecord& r : vx::platform::GetDrawLog()) {
    if (r.call == "TextOutA" && r.args[0] == prompt.x && r.args[1] == prompt.y) {
      textFound = true;
      EXPECT_EQ(r.textAlign, static_cast<UINT>(TA_CENTER | TA_TOP));
      EXPECT_EQ(r.text, GetMsgStringPointer()[VANTRIX_MESSAGE_CALHINT].text);
    }
  }
  EXPECT_TRUE(textFound);
  // The prompt's ink lies just below its reference point, centred on it.
  const vx::platform::ScreenImage screen = vx::platform::CaptureScreen();
  EXPECT_GT(screen.Count(RGB(0, 0, 0), prompt.x - 40, prompt.y, prompt.x + 40, prompt.y + 16), 0u);
  EXPECT_EQ(screen.Count(RGB(0, 0, 0), prompt.x - 200, prompt.y - 40, prompt.x + 200, prompt.y - 2), 0u);

  // Nothing has been touched yet, so cross 0 is the current target in yellow and the other three
  // wait in red.
  const COLORREF colours[] = {RGB(255, 255, 0), RGB(255, 0, 0), RGB(255, 0, 0), RGB(255, 0, 0)};
  for (int k = 0; k < 4; ++k) {
    const POINT c = kFourPoint.Cross(k);
    EXPECT_EQ(Pixel(c.x, c.y), colours[k]) << k;
    EXPECT_EQ(Pixel(c.x - 8, c.y - 8), colours[k]) << k;  // on a diagonal
    EXPECT_EQ(Pixel(c.x + 8, c.y - 8), colours[k]) << k;
    EXPECT_EQ(Pixel(c.x, c.y - 8), RGB(255, 255, 255)) << k;  // between the arms
  }
}

}  // namespace
}  // namespace vx::screen_test
