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

// A cell and offset with the offset's sign: side 0 is cell 0 at negative
// offsets (before its start), side c + 1 is cell c at offsets >= 0 (no other
// cell has negative offsets).
struct SignedCell {
  int64_t side;    // 0..kCellSides - 1, times kSideScale
  int64_t offset;  // within the cell, in 1024ths of it
};
constexpr int kCellSides = kGridSide;
constexpr int kSideScale = 128;  // sizeof(SignedCellCorrections::Pair)

// FindCell(CAL_LOW + m) for |m| < kCellTableReach as a SignedCell, at
// m + kCellTableReach: one load per field instead of the comparisons and the
// arithmetic, the side scaled for SignedCellCorrections' rows.
struct TabledSignedCell {
  int16_t offset;
  uint16_t side;  // times kSideScale
};
constexpr int kCellTableReach = 4096;
extern const std::array<TabledSignedCell, 2 * kCellTableReach> kCellTable;

// FindCell(CAL_LOW + MAPPED) for |MAPPED| < kCellTableReach.
[[gnu::always_inline]] inline SignedCell TabledCell(int64_t mapped) {
  const TabledSignedCell& entry = kCellTable[mapped + kCellTableReach];
  return {entry.side, entry.offset};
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

// Both axes' corrections for every pair of signed cells, with every product's
// sign known in advance, so that each truncating division by 1024 is a shift:
// trunc(p / 1024) = (p + bias) >> 10, bias 0 when p >= 0 and 1023 when p <= 0
// (then the shift gives ceil(p / 1024)). The base of the cell is added inside
// the first shift as base * 1024, which the shift turns back into base.
class SignedCellCorrections {
 public:
  SignedCellCorrections(const GridCorrection& gridX, const GridCorrection& gridY);

  // The correction in the cells of CX (along X) and CY (along Y); the same
  // as CorrectionIn for the cells and offsets they stand for.
  [[gnu::always_inline]] inline Correction At(SignedCell cx, SignedCell cy) const {
    const Pair& p = *reinterpret_cast<const Pair*>(reinterpret_cast<const char*>(pair_) + cx.side * kPairRow + cy.side);
    return {p.x.At(cx.offset, cy.offset), p.y.At(cx.offset, cy.offset)};
  }

 private:
  struct Axis {
    int64_t alongX, alongXBias;  // alongXBias includes base * 1024
    int64_t alongY, alongYBias;
    int64_t twist, twistBias;
    int64_t outerBias;  // of fx * trunc(twist * fy / 1024)
    [[gnu::always_inline]] inline int16_t At(int64_t fx, int64_t fy) const {
      const int64_t inner = (twist * fy + twistBias) >> 10;
      return Wrap16(((alongX * fx + alongXBias) >> 10) + ((alongY * fy + alongYBias) >> 10) +
                    ((fx * inner + outerBias) >> 10));
    }
  };
  // 128 bytes and rows of 8, so that a pair's place is a shift and an add.
  struct Pair {
    Axis x, y;
    int64_t unused[2];
  };
  static constexpr int kPairRow = 8;
  static_assert(sizeof(Pair) == kSideScale, "the cell table's sides are scaled by a pair's size");
  Pair pair_[kCellSides * kPairRow];  // at sideX * kPairRow + sideY
};
