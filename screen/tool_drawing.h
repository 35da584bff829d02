// Drawing shared by the tool windows: pens, crosses, blinking rings, the time
// bar and the prompt. Positions are in the coordinates of the DC given.
#pragma once

#include "Win32Api.h"

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A GDI object selected into a DC for the life of the scope; the previous
// object is selected again and this one deleted at the end.
class ScopedGdiObject {
 public:
  ScopedGdiObject(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), previous_(SelectObject(dc, object)) {}
  ~ScopedGdiObject() {
    SelectObject(dc_, previous_);
    DeleteObject(object_);
  }
  ScopedGdiObject(const ScopedGdiObject&) = delete;
  ScopedGdiObject& operator=(const ScopedGdiObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ object_;
  HGDIOBJ previous_;
};

// A solid pen of WIDTH pixels.
class ScopedPen : public ScopedGdiObject {
 public:
  ScopedPen(HDC dc, int width, COLORREF colour) : ScopedGdiObject(dc, CreatePen(PS_SOLID, width, colour)) {}
};

// A solid brush.
class ScopedBrush : public ScopedGdiObject {
 public:
  ScopedBrush(HDC dc, COLORREF colour) : ScopedGdiObject(dc, CreateSolidBrush(colour)) {}
};

// A window's DC (client area, or the whole window) released at the end.
class ScopedWindowDc {
 public:
  enum class Area { Client, Window };
  ScopedWindowDc(HWND window, Area area)
      : window_(window), dc_(area == Area::Client ? GetDC(window) : GetWindowDC(window)) {}
  ~ScopedWindowDc() { ReleaseDC(window_, dc_); }
  ScopedWindowDc(const ScopedWindowDc&) = delete;
  ScopedWindowDc& operator=(const ScopedWindowDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// Truncation toward zero of a double-precision screen position.
inline int Trunc(double v) { return static_cast<int>(v); }

void Line(HDC dc, int x0, int y0, int x1, int y1);
// Two diagonals of a 20-pixel square, 2 pixels wide: the calibration cross and
// the pivot mark.
void DrawDiagonalCross(HDC dc, int x, int y, COLORREF colour);
// Five circles of radius 5, 10, ... 25 around (x, y), 1 pixel wide: ring
// REDRING red, the others green (-1: all green).
void DrawRings(HDC dc, int x, int y, int redRing);
// A 15-pixel line along the bottom edge of AREA: the part ELAPSED of TOTAL
// from the left in yellow, the rest in blue.
void DrawTimeBar(HDC dc, const RECT& area, double elapsed, double total);
// The prompt of the message table, centred at 40 % of AREA's height.
void DrawPrompt(HDC dc, const RECT& area);
