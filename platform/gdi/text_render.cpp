/*
 * Draws one line of fixed-width text: the opaque background box first, then the set glyph bits of
 * the characters near the surface's horizontal bounds.
 */
#include "gdi/text_render.h"

#include "gdi/bitmap_font.h"
#include "gdi/raster.h"

namespace vx::platform::gdi {

void RenderTextLine(Surface& s, int64_t left, int64_t top, std::string_view text, const DeviceContext& dc) {
  if (s.Empty() || text.empty()) return;
  if (dc.bkMode == OPAQUE) {
    FillBox(s, left, top, left + TextWidth(text), top + kFontCellHeight, SwapRedBlue(dc.bkColor & 0xFFFFFFu));
  }
  if (top >= s.Bottom() || top + kFontCellHeight <= s.Top()) return;
  const uint32_t ink = SwapRedBlue(dc.textColor & 0xFFFFFFu);
  // Only the characters whose cells reach into the clip are drawn.
  int64_t first = (s.Left() - left) / kFontCellWidth - 1;
  // Exclusive bound, rounded outward: with left 0 and s.Right() 20, 20 / 6 + 1 gives 4, so cells 0
  // to 3 are drawn.
  int64_t last = (s.Right() - left) / kFontCellWidth + 1;
  first = first < 0 ? 0 : first;
  last = last > static_cast<int64_t>(text.size()) ? static_cast<int64_t>(text.size()) : last;
  for (int64_t i = first; i < last; ++i) {
    const GlyphRows& rows = Glyph(static_cast<unsigned char>(text[static_cast<size_t>(i)]));
    const int64_t cellLeft = left + i * kFontCellWidth;
    for (int row = 0; row < kFontCellHeight; ++row) {
      for (int col = 0; col < kFontCellWidth; ++col) {
        // The highest of the six bits is the leftmost column: col 0 tests 32, col 5 tests 1.
        if (rows[row] & (1u << (kFontCellWidth - 1 - col))) s.Plot(cellLeft + col, top + row, ink);
      }
    }
  }
}

}  // namespace vx::platform::gdi
