// The 25-point grid correction: the cell of the 4 x 4 grid a calibrated point
// lies in, its offset within the cell, and the bilinear interpolation of the
// cell's node corrections, each product divided as the correction specifies.
//
// Every division truncates toward zero; values called 16-bit are taken modulo
// 65536.
#pragma once

#include <array>
#include <cstdint>

#include "screen/device_panel_parameter.h"

// Reduces V to a signed 16-bit value (modulo 65536).
constexpr int16_t Wrap16(int64_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFFu));
}

// The correction of one grid cell: its four nodes' corrections as a base and
// three slopes.
struct GridCellCorrection {
  int64_t base;    // the node at the cell's lower X and lower Y
  int64_t alongX;  // node (X + 1, Y) - base
  int64_t alongY;  // node (X, Y + 1) - base
  int64_t twist;   // base + node (X + 1, Y + 1) - node (X, Y + 1) - node (X + 1, Y)
};

// One axis' corrections of the 4 x 4 cells, at cellX * 4 + cellY, from the
// record's 25 node corrections (node (column c, row r) at c * 5 + r).
struct GridCorrection {
  explicit GridCorrection(const int32_t delta[kGridTargets]);
  GridCellCorrection cell[(kGridSide - 1) * (kGridSide - 1)];
};

struct CellOffset {
  int cell;        // 0..3
  int16_t offset;  // within the cell, in 1024ths of it
};

// The cell and offset of a calibrated coordinate.
CellOffset FindCell(int64_t calibrated);

// FindCell(CAL_LOW + m) for |m| < kCellTableReach, at m + kCellTableReach, as
// offset * 4 + cell: one load instead of the comparisons and the arithmetic.
constexpr int kCellTableReach = 4096;
extern const std::array<int32_t, 2 * kCellTableReach> kCellTable;

// FindCell(CAL_LOW + MAPPED) for |MAPPED| < kCellTableReach.
[[gnu::always_inline]] inline CellOffset TabledCell(int64_t mapped) {
  const int32_t entry = kCellTable[mapped + kCellTableReach];
  return {entry & 3, static_cast<int16_t>(entry >> 2)};
}

// The cell's correction at offset (FX, FY), 16-bit.
[[gnu::always_inline]] inline int16_t Interpolate(const GridCellCorrection& c, int64_t fx, int64_t fy) {
  return Wrap16(c.alongX * fx / 1024 + c.alongY * fy / 1024 + c.base + fx * (c.twist * fy / 1024) / 1024);
}

// Both axes' corrections, raw units.
struct Correction {
  int64_t x, y;
};

// The correction in the cell of offsets CX (along X) and CY (along Y).
[[gnu::always_inline]] inline Correction CorrectionIn(CellOffset cx, CellOffset cy, const GridCorrection& gridX,
                                                      const GridCorrection& gridY) {
  const int cell = cx.cell * (kGridSide - 1) + cy.cell;
  return {Interpolate(gridX.cell[cell], cx.offset, cy.offset), Interpolate(gridY.cell[cell], cx.offset, cy.offset)};
}
