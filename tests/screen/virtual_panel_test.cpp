// The virtual panel's geometry: what raw point a touch at a screen position
// becomes under each kind of distortion.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "testbed/panel/virtual_panel.h"

namespace {

using vx::testbed::PanelDistortion;
using vx::testbed::RawPoint;

TEST(VirtualPanel, DistortionsMoveTouchesAsDescribed) {
  vx::testbed::ControllerFirmware firmware;
  vx::testbed::VirtualPanel panel(firmware, 1024, 768);
  // Raw values run from 0 to 2047 with y upward, ideally x / 1024 * 2048 and (768 - y) / 768 *
  // 2048, so (256, 192) gives (512, 1536). The scaled case starts at raw (512, 512), 512 short of
  // the centre on both axes: x becomes 1024 - 256 = 768, y 1024 - 1024 = 0.
  struct Case {
    const char* name;
    PanelDistortion distortion;
    double x, y;
    RawPoint raw;
  } cases[] = {
      {"ideal, bottom-left", {}, 0, 768, {0, 0}},
      {"ideal, centre", {}, 512, 384, {1024, 1024}},
      {"ideal, Y upward", {}, 256, 192, {512, 1536}},
      {"ideal, clamped at the top-right", {}, 1024, 0, {2047, 2047}},
      {"offset", {30, -20}, 512, 384, {1054, 1004}},
      {"scaled about the centre", {0, 0, 0.5, 2.0}, 256, 576, {768, 0}},
      {"quarter turn", {0, 0, 1, 1, 90}, 768, 384, {1024, 1536}},
      {"swapped axes", {0, 0, 1, 1, 0, true}, 768, 384, {1024, 1536}},
      {"bend is zero at the centre", {0, 0, 1, 1, 0, false, 40}, 512, 384, {1024, 1024}},
      {"bend is zero at the edges", {0, 0, 1, 1, 0, false, 40}, 0, 768, {0, 0}},
      {"bend peaks inside", {0, 0, 1, 1, 0, false, 40}, 512 - 512 / 1.7320508, 384, {432 - 40, 1024}},
  };
  // One panel serves all the cases, so SetDistortion has to replace the former distortion whole: a
  // leftover offset would spoil the later centre cases.
  for (const Case& c : cases) {
    panel.SetDistortion(c.distortion);
    const RawPoint r = panel.RawAt(c.x, c.y);
    // The slack of 1 covers fractions: the bend peak lies near raw 432.8 before the 40 comes off.
    EXPECT_NEAR(r.x, c.raw.x, 1) << c.name;
    EXPECT_NEAR(r.y, c.raw.y, 1) << c.name;
  }
}

TEST(VirtualPanel, ATouchIsStreamedAsReportsThenARelease) {
  std::mutex mutex;  // outlive the firmware, whose thread feeds them
  std::vector<uint8_t> bytes;
  vx::testbed::ControllerFirmware firmware;
  firmware.SetReportPeriod(std::chrono::milliseconds(1));
  firmware.SetSink([&](const uint8_t* b, size_t n) {
    std::lock_guard<std::mutex> lock(mutex);
    bytes.insert(bytes.end(), b, b + n);
  });
  vx::testbed::VirtualPanel panel(firmware, 1024, 768);
  panel.TouchAt(512, 384, 7);
  // Wait before taking the mutex, which the sink needs to append each report.
  ASSERT_TRUE(firmware.WaitIdle(std::chrono::seconds(2)));
  std::lock_guard<std::mutex> lock(mutex);
  // Seven touching reports and one release of 5 bytes each; a shorter stream must stop here,
  // before the comparisons index into it.
  ASSERT_EQ(bytes.size(), 8u * 5);
  const auto touching = vx::testbed::ControllerFirmware::EncodeReport({1024, 1024, true});
  const auto released = vx::testbed::ControllerFirmware::EncodeReport({1024, 1024, false});
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(std::equal(touching.begin(), touching.end(), bytes.begin() + i * 5)) << i;
  EXPECT_TRUE(std::equal(released.begin(), released.end(), bytes.begin() + 35));
}

}  // namespace
