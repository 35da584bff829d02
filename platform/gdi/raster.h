// Rasterisation onto a Surface: boxes, pen strokes (lines, ellipse outlines and
// arcs), filled ellipses. Coordinates are the DC's; pixels are 0x00RRGGBB.
#pragma once

#include <cstdint>
#include <vector>

#include "gdi/gdi_state.h"
#include "gdi/surface.h"

namespace vx::platform::gdi {

// Fills [left, right) x [top, bottom) (either order of the edges).
void FillBox(Surface& surface, int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t rgb);

// A pen laid down pixel by pixel. A pen of width w puts a round dot of diameter w
// centred on each pixel of the thin path, so lines get round caps and a thickness
// of w in every direction. PS_DASH and PS_DOT patterns apply to width 1 (as on
// Win32, wider patterned pens draw solid); PS_NULL draws nothing.
class PenStroke {
 public:
  explicit PenStroke(const Pen& pen);
  bool Visible() const { return style_ != PS_NULL; }
  // Lays the pen at (x, y); STEP is the pixel's index along the path for patterns.
  void Dot(Surface& surface, int64_t x, int64_t y, int64_t step) const;
  // How far the pen's dot reaches beyond its centre pixel.
  int Reach() const { return reach_; }

 private:
  int style_;
  uint32_t rgb_;
  int reach_;
  std::vector<std::pair<int, int>> dot_;
};

// The line from (x0, y0) to (x1, y1) without its end point.
void StrokeLine(Surface& surface, const PenStroke& pen, int64_t x0, int64_t y0, int64_t x1, int64_t y1);

// The ellipse inscribed in BOX: centre ((left + right) / 2, (top + bottom) / 2),
// extreme points on the box's four edges. An arc runs counter-clockwise (as seen
// on the screen) from the radial through START to the radial through END; when the
// two radials coincide the whole ellipse is drawn.
void StrokeEllipse(Surface& surface, const PenStroke& pen, const RECT& box);
void StrokeArc(Surface& surface, const PenStroke& pen, const RECT& box, POINT start, POINT end);
void FillEllipse(Surface& surface, const RECT& box, uint32_t rgb);

}  // namespace vx::platform::gdi
