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

// Built at compile time from CellOf itself; only cell 0 has negative offsets
// (the build fails otherwise).
constexpr std::array<TabledSignedCell, 2 * kCellTableReach> kCellTable = [] {
  std::array<TabledSignedCell, 2 * kCellTableReach> table{};
  for (int m = -kCellTableReach; m < kCellTableReach; ++m) {
    const CellOffset c = CellOf(CAL_LOW + m);
    if (c.offset < 0 && c.cell != 0) throw "a cell other than the first has a negative offset";
    table[m + kCellTableReach] = {c.offset, static_cast<uint16_t>((c.offset < 0 ? 0 : c.cell + 1) * kSideScale)};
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

namespace {

// The bias that makes (p + bias) >> 10 truncate the product p of two factors,
// each known to be non-positive or known to be non-negative.
constexpr int64_t TruncationBias(bool firstNonPositive, bool secondNonPositive) {
  return firstNonPositive != secondNonPositive ? 1023 : 0;
}

}  // namespace

SignedCellCorrections::SignedCellCorrections(const GridCorrection& gridX, const GridCorrection& gridY) : pair_{} {
  for (int sx = 0; sx < kCellSides; ++sx) {
    for (int sy = 0; sy < kCellSides; ++sy) {
      const int cell = (sx == 0 ? 0 : sx - 1) * (kGridSide - 1) + (sy == 0 ? 0 : sy - 1);
      const bool fxNonPositive = sx == 0, fyNonPositive = sy == 0;
      Pair& pair = pair_[sx * kPairRow + sy];
      Axis* axes[2] = {&pair.x, &pair.y};
      const GridCellCorrection* cells[2] = {&gridX.cell[cell], &gridY.cell[cell]};
      for (int a = 0; a < 2; ++a) {
        const GridCellCorrection& c = *cells[a];
        // trunc(twist * fy / 1024) is non-positive when its factors' signs differ.
        const bool innerNonPositive = (c.twist < 0) != fyNonPositive;
        *axes[a] = {c.alongX,
                    TruncationBias(c.alongX < 0, fxNonPositive) + c.base * 1024,
                    c.alongY,
                    TruncationBias(c.alongY < 0, fyNonPositive),
                    c.twist,
                    TruncationBias(c.twist < 0, fyNonPositive),
                    TruncationBias(innerNonPositive, fxNonPositive)};
      }
    }
  }
}
