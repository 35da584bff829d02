/*
 * Draws the tool windows' shared marks and text with GDI calls on the DC the caller passes. The
 * shapes select their pens through ScopedPen, so a pen lasts just until its scope ends.
 */
#include "screen/tool_drawing.h"

#include <cstring>

#include "Vantrix.h"

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

void DrawDiagonalCross(HDC dc, int x, int y, COLORREF colour) {
  ScopedPen pen(dc, 2, colour);
  Line(dc, x - 10, y - 10, x + 10, y + 10);
  Line(dc, x + 10, y - 10, x - 10, y + 10);
}

void DrawRings(HDC dc, int x, int y, int redRing) {
  for (int k = 0; k < 5; ++k) {
    const int r = 5 * (k + 1);
    ScopedPen pen(dc, 1, k == redRing ? kRed : kGreen);
    // Equal start and end points make Arc draw the full circle; k = 4 gives r = 25.
    Arc(dc, x - r, y - r, x + r, y + r, x + r, y - r, x + r, y - r);
  }
}

void DrawTimeBar(HDC dc, const RECT& area, double elapsed, double total) {
  const int width = area.right - area.left;
  // TOTAL must not be 0. For an area from 0 to 800 with 1 of 4 elapsed, p is 200.
  const int p = area.left + Trunc(width * (elapsed / total));
  {
    ScopedPen pen(dc, 15, kYellow);
    Line(dc, area.left, area.bottom, p, area.bottom);
  }
  ScopedPen pen(dc, 15, kBlue);
  Line(dc, p, area.bottom, area.right, area.bottom);
}

void DrawPrompt(HDC dc, const RECT& area) {
  const VantrixString* table = GetMsgStringPointer();
  const char* text = table != nullptr ? table[VANTRIX_MESSAGE_CALHINT].text : nullptr;
  if (text == nullptr) text = "";
  SetTextAlign(dc, TA_CENTER | TA_TOP);
  // With top 0 and bottom 600 the text starts at y = 240.
  TextOutA(dc, (area.left + area.right) / 2, Trunc(area.top * 0.6 + area.bottom * 0.4), text,
           static_cast<int>(std::strlen(text)));
}
