// The built-in bitmap font: printable ASCII in cells of kFontCellWidth x
// kFontCellHeight pixels; any other character shows as a hollow box.
#pragma once

#include <array>
#include <cstdint>

#include "platform/framebuffer.h"

namespace vx::platform::gdi {

// One bit per pixel, row by row from the cell's top; bit (kFontCellWidth - 1 - x)
// is column x.
using GlyphRows = std::array<uint8_t, kFontCellHeight>;

const GlyphRows& Glyph(unsigned char c);

}  // namespace vx::platform::gdi
