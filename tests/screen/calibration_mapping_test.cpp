// The calibration arithmetic against worked numbers, degenerate corner sets and
// far-out input.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <optional>
#include <random>
#include <vector>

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
    const PanelPoint scaled{r.x * 1000 * 32, r.y * 1000 * 32};
    EXPECT_EQ(MapThroughCorners(scaled, big, nullptr), MapThroughCorners(Report(r.x, r.y), kFrameCorners, nullptr))
        << r;
  }
}

struct Point64 {
  int64_t x, y;
};

// The triangle mapping step by step, each division as written: the reference
// that the prepared coefficients and their faster quotient must match exactly.
// Null when the point's half has no area.
std::optional<Point64> StepByStep(int64_t X, int64_t Y, const CornerSet& c, int64_t S) {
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
  return Point64{((ay * tx - v * S) / 4 * dx + (u * S - ax * tx) / 4 * dy) / det,
                 ((ay * ty - v * S) / 4 * dx + (u * S - ax * ty) / 4 * dy) / det};
}

const CornerSet kCornerSets[] = {
    kFrameCorners,
    {{{130, 95}, {1930, 110}, {1950, 1960}, {90, 1940}}},        // a panel measured a little off
    {{{1940, 1950}, {100, 1930}, {120, 90}, {1960, 110}}},       // the same turned half round
    {{{300, 200}, {1700, 400}, {1800, 1500}, {250, 1900}}},      // strongly skewed
    {{{-500, -400}, {2600, -300}, {2500, 2400}, {-450, 2550}}},  // larger than the raw range
};

TEST(MapThroughCorners, MatchesTheStepByStepArithmeticOverTheRawRange) {
  for (const CornerSet& c : kCornerSets) {
    for (int32_t x = -64; x <= 2111; x += 13) {
      for (int32_t y = -64; y <= 2111; y += 11) {
        const auto mapped = StepByStep(x, y, c, MAP_SPAN);
        ASSERT_TRUE(mapped);
        ASSERT_EQ(MapThroughCorners(Report(x, y), c, nullptr),
                  (PanelPoint{static_cast<int32_t>((mapped->x + CAL_LOW) * 32),
                              static_cast<int32_t>((mapped->y + CAL_LOW) * 32)}))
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
    const PanelPoint scaled{(t.x - CAL_LOW) * 10000, (t.y - CAL_LOW) * 10000};
    EXPECT_EQ(FitGridPoint(scaled, huge), t) << "target " << i;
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

// The whole run-time mapping step by step, as written: the corners, the
// report-unit steps between the mappings, the cell walk and the interpolation
// with each division in place, the stretch. PanelMapping must match it exactly.
int32_t Saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

PanelPoint ReportThroughCorners(PanelPoint p, const CornerSet& c, const EdgeStretch* stretch) {
  const auto m = StepByStep(p.x / 32, p.y / 32, c, MAP_SPAN);
  if (!m) return {0, 0};
  int64_t v[2] = {m->x, m->y};
  if (stretch != nullptr) {
    const int32_t low[2] = {stretch->lowX, stretch->lowY}, high[2] = {stretch->highX, stretch->highY};
    for (int a = 0; a < 2; ++a) {
      if (v[a] < 0) {
        v[a] = v[a] * low[a] / 100;
      } else if (v[a] > MAP_SPAN) {
        v[a] = (v[a] - MAP_SPAN) * high[a] / 100 + MAP_SPAN;
      }
    }
  }
  return {Saturate((v[0] + CAL_LOW) * 32), Saturate((v[1] + CAL_LOW) * 32)};
}

void CellWalk(int32_t calibrated, int* cell, int64_t* offset) {
  int16_t b = Wrap16(int64_t{calibrated} - CAL_LOW);
  int i = 0;
  while (i < 3 && b > GRID_CELLS[i]) {
    b = static_cast<int16_t>(b - GRID_CELLS[i]);
    ++i;
  }
  *cell = i;
  *offset = Wrap16((i == 1 || i == 2) ? int64_t{b} * 2 : int64_t{b} / 2 + int64_t{b} * 2);
}

int64_t InterpolateAsWritten(const int32_t d[25], int i, int j, int64_t fx, int64_t fy) {
  const int64_t d00 = d[i * 5 + j], d01 = d[i * 5 + j + 1], d10 = d[(i + 1) * 5 + j], d11 = d[(i + 1) * 5 + j + 1];
  return Wrap16((d10 - d00) * fx / 1024 + (d01 - d00) * fy / 1024 + d00 +
                fx * ((d00 + d11 - d01 - d10) * fy / 1024) / 1024);
}

PanelPoint GridCorrectionAsWritten(PanelPoint p, const PanelRecord& panel) {
  const int32_t x = p.x / 32, y = p.y / 32;
  int i, j;
  int64_t fx, fy;
  CellWalk(x, &i, &fx);
  CellWalk(y, &j, &fy);
  return {Saturate((x - InterpolateAsWritten(panel.gridDeltaX, i, j, fx, fy)) * 32),
          Saturate((y - InterpolateAsWritten(panel.gridDeltaY, i, j, fx, fy)) * 32)};
}

PanelPoint ThroughGridAsWritten(PanelPoint report, const PanelRecord& panel) {
  if ((panel.flags & PANEL_FLAG_25PT) == 0) return report;
  return GridCorrectionAsWritten(ReportThroughCorners(report, panel.gridCorners, nullptr), panel);
}

PanelPoint CalibratedAsWritten(PanelPoint report, const PanelRecord& panel, const EdgeStretch& stretch) {
  return ReportThroughCorners(ThroughGridAsWritten(report, panel), panel.fourPointCorners, &stretch);
}

// Grid corrections: gentle ones, strong ones, and node values at the ends of
// the 32-bit range (every sum and product wraps or needs 64 bits).
void FillDeltas(PanelRecord& panel, int pattern) {
  for (int i = 0; i < kGridTargets; ++i) {
    switch (pattern) {
      case 0:
        panel.gridDeltaX[i] = (i % 7) - 3;
        panel.gridDeltaY[i] = (i % 5) - 2;
        break;
      case 1:
        panel.gridDeltaX[i] = (i * 37) % 200 - 100;
        panel.gridDeltaY[i] = 90 - (i * 53) % 170;
        break;
      default:
        panel.gridDeltaX[i] = (i % 3 == 0) ? INT32_MAX : (i % 3 == 1) ? INT32_MIN : 32767;
        panel.gridDeltaY[i] = (i % 2 == 0) ? -32768 : INT32_MAX - i;
        break;
    }
  }
}

struct MappingCase {
  PanelRecord panel;
  EdgeStretch stretch;
};

// Records with and without a 25-point correction: the corner sets above as grid
// corners, one that magnifies the panel's middle (its mapped points reach far
// beyond the grid on both sides), and one whose top-left half has no area.
std::vector<MappingCase> MappingCases() {
  std::vector<CornerSet> gridSets(std::begin(kCornerSets), std::end(kCornerSets));
  gridSets.push_back({{{600, 600}, {1400, 600}, {1400, 1400}, {600, 1400}}});
  gridSets.push_back({{{0, 0}, {1000, 0}, {1000, 1000}, {500, 500}}});
  const CornerSet fourPointSets[] = {{{{104, 100}, {1943, 106}, {1947, 1941}, {99, 1948}}}, kCornerSets[3]};
  const EdgeStretch stretches[] = {{5, 5, 5, 5}, {0, 200, 100, 50}};
  std::vector<MappingCase> cases;
  for (const CornerSet& four : fourPointSets) {
    MappingCase c{};
    c.panel.fourPointCorners = four;
    c.stretch = stretches[0];
    cases.push_back(c);  // corners only
    for (const CornerSet& grid : gridSets) {
      for (int pattern = 0; pattern < 3; ++pattern) {
        c.panel.flags = PANEL_FLAG_25PT;
        c.panel.gridCorners = grid;
        FillDeltas(c.panel, pattern);
        c.stretch = stretches[pattern % 2];
        cases.push_back(c);
      }
    }
  }
  return cases;
}

void ExpectAsWritten(const PanelMapping& mapping, const MappingCase& c, PanelPoint report) {
  ASSERT_EQ(mapping.Calibrated(report, c.stretch), CalibratedAsWritten(report, c.panel, c.stretch))
      << "report " << report << ", grid corners " << c.panel.gridCorners.corner[0] << " ..., flags "
      << c.panel.flags << ", first delta " << c.panel.gridDeltaX[0];
  ASSERT_EQ(mapping.ThroughGridCorrection(report), ThroughGridAsWritten(report, c.panel)) << "report " << report;
}

TEST(PanelMapping, MatchesTheStepByStepArithmeticOverTheReportRange) {
  std::mt19937 random(25);
  std::uniform_int_distribution<int32_t> lowBits(0, 31);
  for (const MappingCase& c : MappingCases()) {
    const PanelMapping mapping(c.panel);
    // A dense grid over the 16-bit report range, with low bits that the report
    // scale drops.
    for (int32_t x = 0; x <= 65535; x += 331) {
      for (int32_t y = 0; y <= 65535; y += 337) ExpectAsWritten(mapping, c, {x + lowBits(random), y});
    }
    // Every raw position along a row and a column: every cell boundary the
    // mapped points cross.
    for (int32_t raw = 0; raw < 2048; ++raw) {
      ExpectAsWritten(mapping, c, {raw * 32 + lowBits(random), 1024 * 32});
      ExpectAsWritten(mapping, c, {700 * 32, raw * 32 + lowBits(random)});
    }
    for (int32_t edge : {0, 31, 32, 65504, 65535}) {
      ExpectAsWritten(mapping, c, {edge, edge});
      ExpectAsWritten(mapping, c, {edge, 65535 - edge});
    }
  }
}

TEST(PanelMapping, MatchesTheStepByStepArithmeticBeyondTheReportRange) {
  // Smoothed reports with odd settings can leave 0..65535.
  std::mt19937 random(26);
  std::uniform_int_distribution<int32_t> anywhere(-(1 << 26), 1 << 26);
  const PanelPoint edges[] = {{-1, 0}, {0, -1}, {65536, 0}, {0, 65536}, {-32, 65567}, {INT32_MIN / 32 * 32, 0}};
  for (const MappingCase& c : MappingCases()) {
    const PanelMapping mapping(c.panel);
    for (PanelPoint p : edges) ExpectAsWritten(mapping, c, p);
    for (int i = 0; i < 300; ++i) ExpectAsWritten(mapping, c, {anywhere(random), anywhere(random)});
  }
}

// Every raw position a report in 0..65535 can carry (the report scale drops
// the low bits, which are random here), on records whose every report takes
// the prepared path: a panel measured a little off, and skewed grid corners
// with strong corrections and with corrections at the ends of the 32-bit range.
TEST(PanelMapping, MatchesTheStepByStepArithmeticAtEveryRawPosition) {
  std::vector<MappingCase> cases;
  for (int pattern = 0; pattern < 3; ++pattern) {
    MappingCase c{};
    c.panel.flags = PANEL_FLAG_25PT;
    c.panel.fourPointCorners = {{{104, 100}, {1943, 106}, {1947, 1941}, {99, 1948}}};
    c.panel.gridCorners = kCornerSets[pattern == 0 ? 1 : 3];
    FillDeltas(c.panel, pattern);
    c.stretch = pattern == 1 ? EdgeStretch{0, 200, 100, 50} : EdgeStretch{5, 5, 5, 5};
    cases.push_back(c);
  }
  std::mt19937 random(2048);
  std::uniform_int_distribution<int32_t> lowBits(0, 31);
  for (const MappingCase& c : cases) {
    const PanelMapping mapping(c.panel);
    ASSERT_TRUE(mapping.ReportsCovered());
    for (int32_t x = 0; x < 2048; ++x) {
      for (int32_t y = 0; y < 2048; ++y) {
        const PanelPoint report{x * 32 + lowBits(random), y * 32 + lowBits(random)};
        ASSERT_EQ(mapping.Calibrated(report, c.stretch), CalibratedAsWritten(report, c.panel, c.stretch))
            << "report " << report << ", first delta " << c.panel.gridDeltaX[0];
      }
    }
  }
}

// Random records around the frame (each corner up to 300 off, corrections
// small, large or anywhere in 32 bits, stretches from 0 to 1000 %) at random
// reports; most of them take the prepared path.
TEST(PanelMapping, MatchesTheStepByStepArithmeticOnRandomRecords) {
  std::mt19937 random(14);
  std::uniform_int_distribution<int32_t> jitter(-300, 300), report(0, 65535), percent(0, 1000);
  std::uniform_int_distribution<int32_t> small(-8, 8), large(-2000, 2000), any(INT32_MIN, INT32_MAX);
  int covered = 0;
  constexpr int kRecords = 3000;
  for (int r = 0; r < kRecords; ++r) {
    MappingCase c{};
    c.panel.flags = r % 8 == 0 ? 0 : PANEL_FLAG_25PT;
    for (int k = 0; k < 4; ++k) {
      const PanelPoint t = CornerTarget(k);
      c.panel.fourPointCorners.corner[k] = {t.x + jitter(random) / 10, t.y + jitter(random) / 10};
      c.panel.gridCorners.corner[k] = {t.x + jitter(random), t.y + jitter(random)};
    }
    for (int i = 0; i < kGridTargets; ++i) {
      auto& delta = r % 3 == 0 ? small : r % 3 == 1 ? large : any;
      c.panel.gridDeltaX[i] = delta(random);
      c.panel.gridDeltaY[i] = delta(random);
    }
    c.stretch = {percent(random), percent(random), percent(random), percent(random)};
    const PanelMapping mapping(c.panel);
    covered += mapping.ReportsCovered() ? 1 : 0;
    for (int i = 0; i < 1000 && !HasFatalFailure(); ++i) ExpectAsWritten(mapping, c, {report(random), report(random)});
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(covered, kRecords * 9 / 10);
}

TEST(ApplyGridCorrection, MatchesTheCellWalkForEverySixteenBitCoordinate) {
  PanelRecord panel{};
  FillDeltas(panel, 1);
  for (int32_t m = -40000; m <= 40000; ++m) {
    const PanelPoint p{(CAL_LOW + m) * 32, (CAL_LOW + (m * 7) % 40000) * 32};
    ASSERT_EQ(ApplyGridCorrection(p, panel.gridDeltaX, panel.gridDeltaY), GridCorrectionAsWritten(p, panel)) << p;
  }
}

TEST(Wrap16, TakesValuesModulo65536) {
  EXPECT_EQ(Wrap16(32767), 32767);
  EXPECT_EQ(Wrap16(32768), -32768);
  EXPECT_EQ(Wrap16(65537), 1);
  EXPECT_EQ(Wrap16(-1), -1);
  EXPECT_EQ(Wrap16(-65537), -1);
}

}  // namespace
