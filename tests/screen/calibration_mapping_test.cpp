// The calibration arithmetic against worked numbers, degenerate corner sets and
// far-out input.
#include <gtest/gtest.h>

#include <optional>

#include "screen/calibration_mapping.h"

bool operator==(PanelPoint a, PanelPoint b) { return a.x == b.x && a.y == b.y; }
bool operator!=(PanelPoint a, PanelPoint b) { return !(a == b); }
std::ostream& operator<<(std::ostream& os, PanelPoint p) { return os << "(" << p.x << ", " << p.y << ")"; }

namespace {

constexpr PanelPoint Report(int32_t rawX, int32_t rawY) { return {rawX * 32, rawY * 32}; }

TEST(MapThroughCorners, FrameCornersWithAndWithoutStretch) {
  const EdgeStretch pullIn{0, 0, 0, 0};
  const EdgeStretch keep{100, 100, 100, 100};
  struct Case {
    PanelPoint in;
    const EdgeStretch* stretch;
    PanelPoint out;
  } cases[] = {
      {Report(102, 102), nullptr, {3264, 3264}},
      {Report(1024, 1024), nullptr, {32768, 32768}},
      {Report(1945, 1945), nullptr, {62272, 62272}},  // span 1844, not 1843
      {Report(1023, 1024), nullptr, {32736, 32768}},
      {Report(0, 0), nullptr, {0, 0}},
      {Report(0, 0), &pullIn, {3264, 3264}},
      {Report(2047, 2047), &pullIn, {62272, 62272}},
      {Report(0, 0), &keep, {0, 0}},
      {Report(2047, 2047), &keep, {65536, 65536}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapThroughCorners(c.in, kFrameCorners, c.stretch), c.out) << "in " << c.in;
  }
}

TEST(MapThroughCorners, StretchActsPerEdge) {
  // Left 50 %, right 200 %, top 0 %, bottom 100 %: raw 0 is 102 left of the
  // frame (mapped -102), raw 2047 is 102 beyond it (mapped 1946).
  const EdgeStretch stretch{50, 200, 0, 100};
  EXPECT_EQ(MapThroughCorners(Report(0, 2047), kFrameCorners, &stretch), (PanelPoint{(-51 + 102) * 32, 1946 * 32}));
  EXPECT_EQ(MapThroughCorners(Report(2047, 0), kFrameCorners, &stretch), (PanelPoint{(2048 + 102) * 32, 0}));
}

TEST(MapThroughCorners, CornerSetsWithoutAreaGiveOrigin) {
  const CornerSet onePoint = {{{500, 500}, {500, 500}, {500, 500}, {500, 500}}};
  // Top-left corner on the diagonal: the top-left half has no area.
  const CornerSet flatTopLeft = {{{0, 0}, {1000, 0}, {1000, 1000}, {500, 500}}};
  struct Case {
    const CornerSet* corners;
    PanelPoint raw;
  } cases[] = {
      {&onePoint, {0, 0}},       {&onePoint, {500, 500}},   {&onePoint, {2047, 2047}},
      {&flatTopLeft, {800, 200}}, {&flatTopLeft, {500, 500}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapThroughCorners(Report(c.raw.x, c.raw.y), *c.corners, nullptr), (PanelPoint{0, 0})) << c.raw;
    EXPECT_EQ(FitGridPoint(c.raw, *c.corners), (PanelPoint{0, 0})) << c.raw;
  }
  // The other half of that set still maps.
  EXPECT_NE(MapThroughCorners(Report(200, 800), flatTopLeft, nullptr), (PanelPoint{0, 0}));
}

TEST(MapThroughCorners, ScaledCornersDoNotOverflow) {
  // Corners and points a thousand times the raw range: 32-bit products would
  // overflow; the mapping is scale-free, so the frame's results come back.
  CornerSet big = kFrameCorners;
  for (PanelPoint& p : big.corner) p = {p.x * 1000, p.y * 1000};
  const PanelPoint raw[] = {{102, 102}, {1024, 1024}, {1945, 1945}, {1023, 1024}, {512, 1535}};
  for (PanelPoint r : raw) {
    const PanelPoint far{r.x * 1000 * 32, r.y * 1000 * 32};
    EXPECT_EQ(MapThroughCorners(far, big, nullptr), MapThroughCorners(Report(r.x, r.y), kFrameCorners, nullptr))
        << r;
  }
}

// The triangle mapping step by step, each division as written: the reference
// that the prepared coefficients and their faster quotient must match exactly.
// Null when the point's half has no area.
std::optional<PanelPoint> StepByStep(int64_t X, int64_t Y, const CornerSet& c, int64_t S) {
  const int64_t x0 = c.corner[0].x, y0 = c.corner[0].y;
  const int64_t ax = c.corner[2].x - x0, ay = c.corner[2].y - y0;
  const int64_t s1 = (c.corner[3].x - x0) * ay - (c.corner[3].y - y0) * ax;
  const int64_t s2 = (X - x0) * ay - (Y - y0) * ax;
  const bool topLeft = (s1 >= 0) == (s2 >= 0);
  const int k = topLeft ? 3 : 1;
  const int64_t u = c.corner[k].x - x0, v = c.corner[k].y - y0;
  const int64_t tx = topLeft ? 0 : S, ty = topLeft ? S : 0;
  const int64_t det = (u * ay - ax * v) / 4;
  if (det == 0) return std::nullopt;
  const int64_t dx = X - x0, dy = Y - y0;
  return PanelPoint{static_cast<int32_t>(((ay * tx - v * S) / 4 * dx + (u * S - ax * tx) / 4 * dy) / det),
          static_cast<int32_t>(((ay * ty - v * S) / 4 * dx + (u * S - ax * ty) / 4 * dy) / det)};
}

TEST(MapThroughCorners, MatchesTheStepByStepArithmeticOverTheRawRange) {
  const CornerSet sets[] = {
      kFrameCorners,
      {{{130, 95}, {1930, 110}, {1950, 1960}, {90, 1940}}},     // a panel measured a little off
      {{{1940, 1950}, {100, 1930}, {120, 90}, {1960, 110}}},    // the same turned half round
      {{{300, 200}, {1700, 400}, {1800, 1500}, {250, 1900}}},   // strongly skewed
      {{{-500, -400}, {2600, -300}, {2500, 2400}, {-450, 2550}}},  // larger than the raw range
  };
  for (const CornerSet& c : sets) {
    for (int32_t x = -64; x <= 2111; x += 13) {
      for (int32_t y = -64; y <= 2111; y += 11) {
        const auto mapped = StepByStep(x, y, c, MAP_SPAN);
        ASSERT_TRUE(mapped);
        ASSERT_EQ(MapThroughCorners(Report(x, y), c, nullptr),
                  (PanelPoint{(mapped->x + CAL_LOW) * 32, (mapped->y + CAL_LOW) * 32}))
            << "raw (" << x << ", " << y << ")";
        const auto fitted = StepByStep(x, y, c, FIT_SPAN);
        ASSERT_TRUE(fitted);
        ASSERT_EQ(FitGridPoint({x, y}, c), (PanelPoint{Wrap16(fitted->x + CAL_LOW), Wrap16(fitted->y + CAL_LOW)}))
            << "raw (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(FitGridPoint, FrameCornersLeaveEveryTargetInPlace) {
  for (int i = 0; i < kGridTargets; ++i) {
    EXPECT_EQ(FitGridPoint(GridTarget(i), kFrameCorners), GridTarget(i)) << "target " << i;
  }
}

TEST(FitGridPoint, FarOutCornersStillFitTheTargets) {
  // Corners 10,000 times the frame: beyond what 64-bit products could hold.
  CornerSet huge = kFrameCorners;
  for (PanelPoint& p : huge.corner) p = {(p.x - CAL_LOW) * 10000, (p.y - CAL_LOW) * 10000};
  for (int i = 0; i < kGridTargets; ++i) {
    const PanelPoint t = GridTarget(i);
    const PanelPoint far{(t.x - CAL_LOW) * 10000, (t.y - CAL_LOW) * 10000};
    EXPECT_EQ(FitGridPoint(far, huge), t) << "target " << i;
  }
}

TEST(FitGridPoint, ShiftedAndScaledMeasurementsFitBack) {
  // A panel that reads everything 40 to the right and 0.9 times as tall.
  CornerSet measured;
  for (int k = 0; k < 4; ++k) {
    const PanelPoint t = CornerTarget(k);
    measured.corner[k] = {t.x + 40, t.y * 9 / 10};
  }
  const int corners[] = {0, 4, 24, 20};
  for (int i : corners) {
    const PanelPoint t = GridTarget(i);
    const PanelPoint fitted = FitGridPoint({t.x + 40, t.y * 9 / 10}, measured);
    EXPECT_NEAR(fitted.x, t.x, 1) << i;
    EXPECT_NEAR(fitted.y, t.y, 1) << i;
  }
}

// Corrections that reveal the cell and offset: d = cell * 1024 along the axis,
// so the correction is offset + 1024 * cell.
struct CellProbe {
  int32_t dx[25];
  int32_t dy[25];
  CellProbe() {
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) {
        dx[i * 5 + j] = i * 1024;
        dy[i * 5 + j] = j * 1024;
      }
  }
};

TEST(ApplyGridCorrection, CellBoundariesAndOffsets) {
  const CellProbe probe;
  struct Case {
    int32_t calibrated;
    int cell;
    int offset;
  } cases[] = {
      {102, 0, 0}, {511, 0, 1022}, {512, 1, 2}, {1023, 1, 1024}, {1024, 2, 2}, {1945, 3, 1025}, {0, 0, -255},
  };
  for (const Case& c : cases) {
    const int32_t expected = (c.calibrated - (c.offset + 1024 * c.cell)) * 32;
    const PanelPoint out = ApplyGridCorrection({c.calibrated * 32, c.calibrated * 32}, probe.dx, probe.dy);
    EXPECT_EQ(out.x, expected) << "x " << c.calibrated;
    EXPECT_EQ(out.y, expected) << "y " << c.calibrated;
  }
}

TEST(ApplyGridCorrection, UniformAndSingleNodeCorrections) {
  int32_t zero[25] = {}, ten[25], node[25] = {};
  for (int32_t& v : ten) v = 10;
  node[2 * 5 + 2] = 37;  // the node at (1024, 1024)

  EXPECT_EQ(ApplyGridCorrection({32768, 22400}, ten, ten), (PanelPoint{32448, 22080}));
  for (PanelPoint p : {PanelPoint{0, 0}, PanelPoint{3264, 62240}, PanelPoint{32768, 22400}, PanelPoint{65504, 65504}}) {
    EXPECT_EQ(ApplyGridCorrection(p, zero, zero), p) << p;
  }
  // Exactly on the node the bilinear terms reduce to that node's correction.
  EXPECT_EQ(ApplyGridCorrection({1024 * 32, 1024 * 32}, node, zero), (PanelPoint{(1024 - 37) * 32, 1024 * 32}));
  // Half way to the next node in X (offset 514 of cell 2; the node itself sits
  // at offset 2): about half of it.
  EXPECT_EQ(ApplyGridCorrection({(1024 + 256) * 32, 1024 * 32}, node, zero).x, (1280 - (37 - 37 * 514 / 1024)) * 32);
}

TEST(Wrap16, TakesValuesModulo65536) {
  EXPECT_EQ(Wrap16(32767), 32767);
  EXPECT_EQ(Wrap16(32768), -32768);
  EXPECT_EQ(Wrap16(65537), 1);
  EXPECT_EQ(Wrap16(-1), -1);
  EXPECT_EQ(Wrap16(-65537), -1);
}

}  // namespace
