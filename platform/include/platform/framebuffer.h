// Host API of the virtual screen: its pixels, the log of drawing calls, PNG output
// and counts of live GDI objects. For tests, tools and the testbed; the library
// itself only draws through the Win32 calls.
//
// How drawing lands on the screen, for tests that probe pixels:
// - A DC from GetDC(hwnd) has its origin at the client area's top-left corner and
//   draws only inside the client area; GetWindowDC uses the window rectangle;
//   GetDC(NULL) is the whole screen, over every window. A hidden window's DC
//   draws nothing, and visible windows above a window (in z-order) are cut out
//   of its DC.
// - LineTo leaves out the end point. A pen of width w lays a round dot of
//   diameter w on every pixel of the 1-pixel path: w pixels thick in every
//   direction, round caps; even widths reach one pixel further right and down.
// - Rectangle and FillRect cover [left, right) x [top, bottom); the pen outline
//   runs over the outermost of those pixels.
// - Arc and Ellipse trace the ellipse whose extreme points lie on the box's four
//   edges, so the circle in (x - r, y - r, x + r, y + r) passes through (x +- r, y)
//   and (x, y +- r). Arcs run counter-clockwise; equal start and end radials draw
//   the whole ellipse.
// - Text: cells of kFontCellWidth x kFontCellHeight, one per character; capitals
//   rise from the baseline (kFontAscent rows below the cell's top) to the second
//   row of the cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "win32/types.h"

namespace vx::platform {

// The pixel at screen position (x, y) as a COLORREF; CLR_INVALID off the screen.
COLORREF GetScreenPixel(int x, int y);
// Paints the whole screen in COLOR; ClearScreen paints it black.
void FillScreen(COLORREF color);
void ClearScreen();

// A copy of the screen: WIDTH x HEIGHT pixels, row-major, each 0x00RRGGBB.
struct ScreenImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  // The pixel at (x, y) as a COLORREF; CLR_INVALID outside the image.
  COLORREF At(int x, int y) const;
  // Number of pixels of COLOR inside [left, right) x [top, bottom).
  size_t Count(COLORREF color, int left, int top, int right, int bottom) const;
};
ScreenImage CaptureScreen();

// One drawing call, recorded after it was carried out on a valid DC.
//   MoveToEx   args: x, y
//   LineTo     args: fromX, fromY, toX, toY
//   Arc        args: the eight arguments
//   Ellipse, Rectangle, FillRect   args: left, top, right, bottom
//   TextOutA   args: x, y           text: the string
//   DrawTextA  args: left, top, right, bottom, format   text: the string
// Coordinates are the DC's (client or window coordinates, as the caller gave
// them). Colours and modes are those in effect for the call; for FillRect the
// brush is the one passed in.
struct DrawRecord {
  std::string call;
  HDC hdc = nullptr;
  HWND hwnd = nullptr;  // null for a DC of the whole screen
  std::vector<int> args;
  int penStyle = PS_SOLID;
  int penWidth = 1;
  COLORREF penColor = 0;
  bool brushHollow = false;
  COLORREF brushColor = 0;
  COLORREF textColor = 0;
  COLORREF bkColor = 0;
  int bkMode = OPAQUE;
  UINT textAlign = 0;
  std::string text;
};

// The most recent records (at most 100,000), oldest first.
std::vector<DrawRecord> GetDrawLog();
void ClearDrawLog();

// Writes the screen as an 8-bit RGB PNG. False when the file cannot be written.
bool WriteScreenPng(const std::string& path);
// The same for any image, such as one read back from a real display.
bool WriteImagePng(const std::string& path, const ScreenImage& image);

// Live pens and brushes created by CreatePen/CreateSolidBrush (stock objects not
// counted), and live device contexts: for leak checks.
size_t CountGdiObjects();
size_t CountDeviceContexts();

// The built-in font: every character cell is this size; the baseline lies
// kFontAscent rows below the cell's top.
constexpr int kFontCellWidth = 6;
constexpr int kFontCellHeight = 10;
constexpr int kFontAscent = 8;

}  // namespace vx::platform
