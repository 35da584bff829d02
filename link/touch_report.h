// Decoding of the controller's 5-byte touch report.
//   byte 0: 0x80..0x8F, bit 0 = touching
//   bytes 1/2: X bits 10..7 / 6..0; bytes 3/4: Y likewise
// Coordinates come out as raw value x 32, packed X low / Y high.
#pragma once

#include "Win32Api.h"

// 1 with the touch state and packed position when bit 7 of byte 0 is set;
// otherwise 0 and both outputs untouched. Ill-formed bytes give
// ((b1 * 128 + b2) * 32) mod 65536 with b1, b2 read as signed bytes.
int DecodeTouchReportBytes(const BYTE* report, int* touch, DWORD* packed);

// The factor between a decoded coordinate (report units) and the raw
// controller value.
constexpr int kReportScale = 32;
