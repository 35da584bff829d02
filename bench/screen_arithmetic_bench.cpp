// The calibration arithmetic per touch report (the corner mapping with edge
// stretch, alone and after the 25-point grid correction; reports overlapped
// and one after another), the 25-point fit of
// one measured point, and the draw test's arithmetic per report (smoothing,
// calibration, rotation and scaling onto the client area, button cells).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "screen/calibration_mapping.h"
#include "screen/draw_test_geometry.h"
#include "screen/stroke_smoothing.h"

namespace {

// A panel measured a little off the frame, as a real one is, in raw units. With
// a 25-point correction the four-point corners are those a later four-point
// calibration measures through it: close to the frame.
PanelRecord MeasuredPanel(bool grid) {
  PanelRecord panel{};
  panel.fourPointCorners = {{{130, 95}, {1930, 110}, {1950, 1960}, {90, 1940}}};
  panel.gridCorners = {{{120, 100}, {1935, 105}, {1948, 1955}, {95, 1950}}};
  if (grid) {
    panel.flags = PANEL_FLAG_25PT;
    panel.fourPointCorners = {{{104, 100}, {1943, 106}, {1947, 1941}, {99, 1948}}};
    for (int i = 0; i < 25; ++i) {
      panel.gridDeltaX[i] = (i % 7) - 3;
      panel.gridDeltaY[i] = (i % 5) - 2;
    }
  }
  return panel;
}

// A stroke across the panel in report units, touching throughout.
std::vector<PanelPoint> Stroke() {
  std::vector<PanelPoint> points;
  for (int i = 0; i < 1024; ++i) points.push_back({(100 + i * 2 - (i & 7)) * 32, (300 + i + (i & 3)) * 32});
  return points;
}

// Reports anywhere on the panel, in report units (the whole 16-bit range a
// report can carry), in no order a branch predictor could learn.
std::vector<PanelPoint> RandomReports() {
  std::mt19937 random(14);
  std::uniform_int_distribution<int32_t> coordinate(0, 65535);
  std::vector<PanelPoint> points(4096);
  for (PanelPoint& p : points) p = {coordinate(random), coordinate(random)};
  return points;
}

const EdgeStretch kStretch = {5, 5, 5, 5};

void CalibratedReport(benchmark::State& state) {
  const PanelMapping mapping(MeasuredPanel(state.range(0) != 0));
  const auto reports = RandomReports();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mapping.Calibrated(reports[i++ & 4095], kStretch));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetLabel(state.range(0) != 0 ? "25-point correction + corners" : "corners only");
}
BENCHMARK(CalibratedReport)->Arg(0)->Arg(1);

// The same with each report's place taken from the result before it: one
// report's latency, where CalibratedReport lets the processor overlap reports.
void CalibratedReportChained(benchmark::State& state) {
  const PanelMapping mapping(MeasuredPanel(state.range(0) != 0));
  const auto reports = RandomReports();
  size_t i = 0;
  for (auto _ : state) {
    const PanelPoint r = mapping.Calibrated(reports[i & 4095], kStretch);
    i += 1 + (static_cast<uint32_t>(r.x) & 1);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetLabel(state.range(0) != 0 ? "25-point correction + corners" : "corners only");
}
BENCHMARK(CalibratedReportChained)->Arg(0)->Arg(1);

void GridFitPerPoint(benchmark::State& state) {
  const auto panel = MeasuredPanel(true);
  size_t i = 0;
  for (auto _ : state) {
    const PanelPoint raw = GridTarget(static_cast<int>(i++ % 25));
    benchmark::DoNotOptimize(FitGridPoint(raw, panel.gridCorners));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(GridFitPerPoint);

void DrawTestReportArithmetic(benchmark::State& state) {
  const PanelMapping mapping(MeasuredPanel(state.range(0) != 0));
  const auto stroke = Stroke();
  const FilterCoefficients filter = {1, 2, 3, 4, 8, 1, 64, 1};
  const RECT client = {0, 0, 1024, 768};
  SmoothingState smoothing;
  size_t i = 0;
  for (auto _ : state) {
    const PanelPoint report = stroke[i & 1023];
    const bool touching = (++i & 1023) != 0;  // a release at the end of each stroke
    int32_t x = report.x, y = report.y;
    SmoothPoint(smoothing, filter, touching, x, y);
    const POINT p = ToClient(mapping.Calibrated({x, y}, kStretch), 1, client);
    benchmark::DoNotOptimize(InsideCell(DrawCell::Clear, client, p.x, p.y) ||
                             InsideCell(DrawCell::Quit, client, p.x, p.y));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetLabel(state.range(0) != 0 ? "with 25-point correction" : "corners only");
}
BENCHMARK(DrawTestReportArithmetic)->Arg(0)->Arg(1);

}  // namespace
