// Text in the built-in font: one line of glyphs in the DC's text colour, on its
// background colour when the background mode is OPAQUE.
#pragma once

#include <cstdint>
#include <string_view>

#include "gdi/gdi_state.h"
#include "gdi/surface.h"

namespace vx::platform::gdi {

inline int64_t TextWidth(std::string_view text) {
  return static_cast<int64_t>(text.size()) * kFontCellWidth;
}

// Draws TEXT with its cells' top-left corner at (LEFT, TOP).
void RenderTextLine(Surface& surface, int64_t left, int64_t top, std::string_view text, const DeviceContext& dc);

}  // namespace vx::platform::gdi
