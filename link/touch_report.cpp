/*
 * Joins two 7-bit halves per axis and scales the result: bytes 0x0F and 0x7F give 15 * 128 + 127 =
 * 2047, times 32 is 65504, which still fits 16 bits.
 */
#include "link/touch_report.h"

namespace {

DWORD DecodeAxis(BYTE high, BYTE low) {
  const LONG value = (static_cast<LONG>(static_cast<signed char>(high)) * 128 +
                      static_cast<LONG>(static_cast<signed char>(low))) *
                     kReportScale;
  return static_cast<DWORD>(value) & 0xFFFFu;
}

}  // namespace

int DecodeTouchReportBytes(const BYTE* report, int* touch, DWORD* packed) {
  if ((report[0] & 0x80) == 0) return 0;
  *touch = report[0] & 0x01;
  *packed = DecodeAxis(report[1], report[2]) | (DecodeAxis(report[3], report[4]) << 16);
  return 1;
}
