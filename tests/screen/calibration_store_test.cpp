// Storing calibration results: what reaches the driver's record, what is kept,
// and that a failed re-read or write is reported and never wipes the record.
#include <gtest/gtest.h>

#include <cstring>

#include "panel_record_checks.h"
#include "screen/calibration_mapping.h"
#include "screen/calibration_store.h"

namespace {

// The driver's record of one device, with faults on demand.
class FakeStore : public PanelRecordStore {
 public:
  // Gives each byte a value that differs from its neighbours', 3, 10, 17 and so on modulo 256, so
  // a field overwritten by mistake shows up in a byte comparison. Bit 0 of the flags starts clear
  // because the grid store is expected to set it.
  FakeStore() {
    std::memset(&record, 0, sizeof record);
    auto* bytes = reinterpret_cast<uint8_t*>(&record);
    for (size_t i = 0; i < sizeof record; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    record.deviceIndex = 2;
    record.flags = 0xA5A4;  // bit 0 clear, others set
  }
  // Refuses a device other than its own and then leaves the caller's copy as it was, as a failed
  // read does.
  int Read(PanelRecord& r) override {
    ++reads;
    if (failRead || r.deviceIndex != record.deviceIndex) return 0;
    r = record;
    return 1;
  }
  // Counts attempts, failed ones included. A success replaces the whole record, so stale fields in
  // the argument would reach it.
  int Write(const PanelRecord& r) override {
    ++writes;
    if (failWrite) return 0;
    record = r;
    return 1;
  }
  PanelRecord record;
  bool failRead = false;
  bool failWrite = false;
  int reads = 0;
  int writes = 0;
};

// A tool's stale copy: right device, contents unlike the driver's.
PanelRecord StaleCopy(int32_t device) {
  PanelRecord p;
  // Zeros differ from the patterned record, so a store that wrote this copy without reading the
  // driver's first would be noticed.
  std::memset(&p, 0, sizeof p);
  p.deviceIndex = device;
  return p;
}

// The range is half open: the byte at offset to is not compared.
bool SameBytes(const PanelRecord& a, const PanelRecord& b, size_t from, size_t to) {
  return std::memcmp(reinterpret_cast<const uint8_t*>(&a) + from, reinterpret_cast<const uint8_t*>(&b) + from,
                     to - from) == 0;
}

TEST(StoreFourPointResult, WritesTheCornersInOrderAndNothingElse) {
  FakeStore store;
  const PanelRecord before = store.record;
  PanelRecord panel = StaleCopy(2);
  const int16_t sx[4] = {98, 1950, 1940, -5};
  const int16_t sy[4] = {110, 97, 1949, 1951};

  ASSERT_EQ(StoreFourPointResult(panel, sx, sy, store), 1);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(store.record.fourPointCorners.corner[k].x, sx[k]) << k;
    EXPECT_EQ(store.record.fourPointCorners.corner[k].y, sy[k]) << k;
  }
  // Bytes 4 to 35 are left out: four corners of two 4-byte coordinates, 32 bytes in all.
  EXPECT_TRUE(SameBytes(store.record, before, 0, 4));
  EXPECT_TRUE(SameBytes(store.record, before, 36, 300));
  EXPECT_EQ(store.writes, 1);
}

TEST(StoreGridResult, PerfectTargetsStoreZeroCorrections) {
  FakeStore store;
  const PanelRecord before = store.record;
  PanelRecord panel = StaleCopy(2);
  int16_t sx[25], sy[25];
  for (int i = 0; i < 25; ++i) {
    sx[i] = static_cast<int16_t>(GridTarget(i).x);
    sy[i] = static_cast<int16_t>(GridTarget(i).y);
  }
  ASSERT_EQ(StoreGridResult(panel, sx, sy, store), 1);
  const PanelRecord& r = store.record;
  vx::screen_test::ExpectFrameCornersAndNoCorrections(r);
  // Only bit 0 has changed, from 0xA5A4 to 0xA5A5.
  EXPECT_EQ(r.flags, 0xA5A5);
  EXPECT_TRUE(SameBytes(r, before, 0, 4));
  EXPECT_TRUE(SameBytes(r, before, 36, 64));
  EXPECT_TRUE(SameBytes(r, before, 66, 68));
}

TEST(StoreGridResult, CorrectionsAreColumnMajorWithSign) {
  FakeStore store;
  PanelRecord panel = StaleCopy(2);
  int16_t sx[25], sy[25];
  for (int i = 0; i < 25; ++i) {
    sx[i] = static_cast<int16_t>(GridTarget(i).x);
    sy[i] = static_cast<int16_t>(GridTarget(i).y);
  }
  sx[7] += 7;  // column 2, row 1
  sy[7] -= 4;
  sy[13] += 9;  // column 3, row 2
  ASSERT_EQ(StoreGridResult(panel, sx, sy, store), 1);
  for (int n = 0; n < 25; ++n) {
    // The readings run along rows and the corrections down columns. Reading 7 is row 1, column 2
    // and lands at 2 * 5 + 1 = 11; reading 13 is row 2, column 3 and lands at 17. The sign is that
    // of reading minus target.
    const int32_t wantX = n == 2 * 5 + 1 ? 7 : 0;
    const int32_t wantY = n == 2 * 5 + 1 ? -4 : n == 3 * 5 + 2 ? 9 : 0;
    EXPECT_EQ(store.record.gridDeltaX[n], wantX) << n;
    EXPECT_EQ(store.record.gridDeltaY[n], wantY) << n;
  }
}

TEST(CalibrationStore, FailuresAreReportedAndNeverWipeTheRecord) {
  struct Case {
    const char* name;
    bool failRead;
    bool failWrite;
    int32_t device;
    int expectedWrites;
  } cases[] = {
      {"read fails", true, false, 2, 0},
      {"wrong device", false, false, 5, 0},
      {"write fails", false, true, 2, 1},
  };
  int16_t sx[25] = {}, sy[25] = {};
  for (int i = 0; i < 25; ++i) {
    // Three units off the targets, so a store that went through would change the record.
    sx[i] = static_cast<int16_t>(GridTarget(i).x + 3);
    sy[i] = static_cast<int16_t>(GridTarget(i).y);
  }
  for (const Case& c : cases) {
    for (bool grid : {false, true}) {
      FakeStore store;
      store.failRead = c.failRead;
      store.failWrite = c.failWrite;
      const PanelRecord before = store.record;
      PanelRecord panel = StaleCopy(c.device);
      const int result = grid ? StoreGridResult(panel, sx, sy, store) : StoreFourPointResult(panel, sx, sy, store);
      EXPECT_EQ(result, 0) << c.name << (grid ? " grid" : " four");
      // A failed read stops before the write, and a failed write is tried once, not repeated.
      EXPECT_EQ(store.writes, c.expectedWrites) << c.name;
      EXPECT_TRUE(SameBytes(store.record, before, 0, 300)) << c.name;
    }
  }
}

}  // namespace
