/*
 * Turns calibrated panel points into client pixels and lays out the two buttons, whose hit test
 * reuses the same bounds. Both measure Y from the client's bottom edge, because the panel's Y
 * grows upward.
 */
#include "screen/draw_test_geometry.h"

#include <algorithm>

#include "screen/tool_drawing.h"

POINT ToClient(PanelPoint calibrated, DWORD rotation, const RECT& client) {
  int32_t x = std::clamp<int32_t>(calibrated.x, 0, 65535);
  int32_t y = std::clamp<int32_t>(calibrated.y, 0, 65535);
  switch (rotation) {
    // One quarter turn takes (0, 0) to (0, 65535), so the panel's lower-left corner lands at the
    // client's upper left.
    case 1: {
      const int32_t t = x;
      x = y;
      y = 65535 - t;
      break;
    }
    case 2:
      x = 65535 - x;
      y = 65535 - y;
      break;
    case 3: {
      const int32_t t = x;
      x = 65535 - y;
      y = t;
      break;
    }
    default:
      break;
  }
  const double w = client.right - client.left;
  const double h = client.bottom - client.top;
  const int sx = client.left + Trunc(w * (x / 65536.0));
  const int sy = client.bottom - Trunc(h * (y / 65536.0));
  return {std::clamp<LONG>(sx, client.left, client.right), std::clamp<LONG>(sy, client.top, client.bottom)};
}

RECT CellBounds(DrawCell cell, const RECT& client) {
  const double w = client.right - client.left;
  const double h = client.bottom - client.top;
  // In an 800 x 800 client at the origin, Clear spans X 100 to 200 and Quit 600 to 700, both Y 600
  // to 700.
  const double from = cell == DrawCell::Clear ? 0.125 : 0.75;
  const double to = cell == DrawCell::Clear ? 0.25 : 0.875;
  return {client.left + Trunc(w * from), client.bottom - Trunc(h * 0.25), client.left + Trunc(w * to),
          client.bottom - Trunc(h * 0.125)};
}

bool InsideCell(DrawCell cell, const RECT& client, int x, int y) {
  const RECT r = CellBounds(cell, client);
  return x > r.left && x < r.right && y > r.top && y < r.bottom;
}
