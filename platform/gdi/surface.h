// The framebuffer as one device context sees it: its origin and its clip.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "gdi/gdi_state.h"

namespace vx::platform::gdi {

// V + D, held to the 32-bit range.
inline LONG Shift(LONG v, LONG d) {
  const int64_t r = static_cast<int64_t>(v) + d;
  return static_cast<LONG>(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}

inline RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Coordinates passed to a Surface are the DC's; ORIGIN is where the DC's (0, 0)
// lies on the screen and CLIP (screen coordinates, right/bottom excluded, inside
// the framebuffer) less HOLES is where it may draw.
struct Surface {
  Framebuffer* framebuffer = nullptr;
  POINT origin{0, 0};
  RECT clip{0, 0, 0, 0};
  std::vector<RECT> holes;  // parts of the clip covered by windows above (screen coordinates)

  bool Contains(int64_t x, int64_t y) const {
    const int64_t sx = x + origin.x;
    const int64_t sy = y + origin.y;
    if (sx < clip.left || sx >= clip.right || sy < clip.top || sy >= clip.bottom) return false;
    for (const RECT& h : holes) {
      if (sx >= h.left && sx < h.right && sy >= h.top && sy < h.bottom) return false;
    }
    return true;
  }
  void Plot(int64_t x, int64_t y, uint32_t rgb) {
    if (Contains(x, y)) framebuffer->pixels[Index(x, y)] = rgb;
  }
  // Fills [x0, x1) on row Y; the span must lie inside the clip.
  void FillRow(int64_t x0, int64_t x1, int64_t y, uint32_t rgb) {
    if (x1 <= x0) return;
    if (!holes.empty()) {
      for (int64_t x = x0; x < x1; ++x) Plot(x, y, rgb);
      return;
    }
    uint32_t* row = &framebuffer->pixels[Index(x0, y)];
    std::fill(row, row + (x1 - x0), rgb);
  }
  uint32_t Read(int64_t x, int64_t y) const { return framebuffer->pixels[Index(x, y)]; }
  // The clip in DC coordinates: [left, right) x [top, bottom).
  int64_t Left() const { return int64_t{clip.left} - origin.x; }
  int64_t Top() const { return int64_t{clip.top} - origin.y; }
  int64_t Right() const { return int64_t{clip.right} - origin.x; }
  int64_t Bottom() const { return int64_t{clip.bottom} - origin.y; }
  bool Empty() const { return clip.right <= clip.left || clip.bottom <= clip.top; }
  // The same surface clipped further to the DC rectangle AREA.
  Surface ClippedTo(const RECT& area) const {
    Surface s = *this;
    s.clip = Intersect(clip, RECT{Shift(area.left, origin.x), Shift(area.top, origin.y),
                                  Shift(area.right, origin.x), Shift(area.bottom, origin.y)});
    return s;
  }

 private:
  size_t Index(int64_t x, int64_t y) const {
    return static_cast<size_t>(y + origin.y) * framebuffer->width + static_cast<size_t>(x + origin.x);
  }
};

}  // namespace vx::platform::gdi
