// Lines, arcs, ellipses, rectangles, FillRect and GetPixel on a DC.
//
// Rectangle and FillRect cover [left, right) x [top, bottom). Arc and Ellipse
// trace the ellipse whose extreme points lie on the box's edges, so a circle
// drawn in the square (x - r, y - r, x + r, y + r) is centred on (x, y).
#include "gdi/dc_access.h"
#include "gdi/raster.h"
#include "win32/api.h"

using namespace vx::platform::gdi;

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  DcAccess access(hdc);
  if (!access) return FALSE;
  if (lppt != nullptr) *lppt = access.dc().position;
  access.dc().position = POINT{x, y};
  access.Log("MoveToEx", {x, y});
  return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  DcAccess access(hdc);
  if (!access) return FALSE;
  const POINT from = access.dc().position;
  StrokeLine(access.surface(), PenStroke(access.pen()), from.x, from.y, x, y);
  access.dc().position = POINT{x, y};
  access.Log("LineTo", {from.x, from.y, x, y});
  return TRUE;
}

BOOL WINAPI Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  DcAccess access(hdc);
  if (!access) return FALSE;
  StrokeArc(access.surface(), PenStroke(access.pen()), RECT{x1, y1, x2, y2}, POINT{x3, y3}, POINT{x4, y4});
  access.Log("Arc", {x1, y1, x2, y2, x3, y3, x4, y4});
  return TRUE;
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  DcAccess access(hdc);
  if (!access) return FALSE;
  const RECT box{left, top, right, bottom};
  if (!access.brush().hollow) FillEllipse(access.surface(), box, SwapRedBlue(access.brush().color));
  StrokeEllipse(access.surface(), PenStroke(access.pen()), box);
  access.Log("Ellipse", {left, top, right, bottom});
  return TRUE;
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  DcAccess access(hdc);
  if (!access) return FALSE;
  int64_t l = left, t = top, r = right, b = bottom;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  Surface& s = access.surface();
  if (!access.brush().hollow) FillBox(s, l, t, r, b, SwapRedBlue(access.brush().color));
  // The outline runs over the rectangle's outermost pixels.
  const PenStroke pen(access.pen());
  if (r > l && b > t) {
    StrokeLine(s, pen, l, t, r - 1, t);
    StrokeLine(s, pen, r - 1, t, r - 1, b - 1);
    StrokeLine(s, pen, r - 1, b - 1, l, b - 1);
    StrokeLine(s, pen, l, b - 1, l, t);
  }
  access.Log("Rectangle", {left, top, right, bottom});
  return TRUE;
}

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  if (lprc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DcAccess access(hDC);
  if (!access) return 0;
  const Entry* brushEntry = access.state().Find(hbr, Kind::Brush);
  if (brushEntry == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const Brush brush = brushEntry->brush;
  if (!brush.hollow && lprc->right > lprc->left && lprc->bottom > lprc->top) {
    FillBox(access.surface(), lprc->left, lprc->top, lprc->right, lprc->bottom, SwapRedBlue(brush.color));
  }
  access.Log("FillRect", {lprc->left, lprc->top, lprc->right, lprc->bottom}, std::string(), &brush);
  return 1;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  DcAccess access(hdc);
  if (!access || !access.surface().Contains(x, y)) return CLR_INVALID;
  return SwapRedBlue(access.surface().Read(x, y));
}
