#include "screen/grid_correction.h"

namespace {

// Where each grid cell starts, relative to CAL_LOW.
constexpr int32_t kCellStart[kGridSide - 1] = {0, GRID_CELLS[0], GRID_CELLS[0] + GRID_CELLS[1],
                                               GRID_CELLS[0] + GRID_CELLS[1] + GRID_CELLS[2]};

// The outer cells are about 410 wide (offset x 2.5, as within * 2 + within / 2),
// the inner ones 512 (offset x 2): the mask keeps the half step for the outer.
constexpr int32_t kOuterCellMask[kGridSide - 1] = {-1, 0, 0, -1};

// The last cell whose start the coordinate (taken 16-bit, relative to CAL_LOW)
// passes: the first for anything up to the first cell's end, the last for
// anything beyond the third's. Counting the starts passed gives the same cell
// as walking the cells one by one.
constexpr CellOffset CellOf(int64_t calibrated) {
  const int32_t b = Wrap16(calibrated - CAL_LOW);
  const int cell = (b > kCellStart[1]) + (b > kCellStart[2]) + (b > kCellStart[3]);
  const int32_t within = b - kCellStart[cell];
  return {cell, Wrap16(int64_t{within} * 2 + ((within / 2) & kOuterCellMask[cell]))};
}

}  // namespace

// Built at compile time from CellOf itself.
constexpr std::array<int32_t, 2 * kCellTableReach> kCellTable = [] {
  std::array<int32_t, 2 * kCellTableReach> table{};
  for (int m = -kCellTableReach; m < kCellTableReach; ++m) {
    const CellOffset c = CellOf(CAL_LOW + m);
    table[m + kCellTableReach] = c.offset * 4 + c.cell;
  }
  return table;
}();

CellOffset FindCell(int64_t calibrated) { return CellOf(calibrated); }

GridCorrection::GridCorrection(const int32_t d[kGridTargets]) {
  for (int i = 0; i < kGridSide - 1; ++i) {
    for (int j = 0; j < kGridSide - 1; ++j) {
      const int64_t d00 = d[i * kGridSide + j], d01 = d[i * kGridSide + j + 1];
      const int64_t d10 = d[(i + 1) * kGridSide + j], d11 = d[(i + 1) * kGridSide + j + 1];
      cell[i * (kGridSide - 1) + j] = {d00, d10 - d00, d01 - d00, d00 + d11 - d01 - d10};
    }
  }
}
