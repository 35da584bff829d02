// TextOutA and DrawTextA in the built-in font.
//
// DrawTextA lays out lines at the font's cell height: one line with
// DT_SINGLELINE (carriage returns and line feeds dropped), otherwise one per line
// feed, wrapped at spaces to the rectangle's width with DT_WORDBREAK. DT_VCENTER
// and DT_BOTTOM apply to a single line. Drawing is clipped to the rectangle unless
// DT_NOCLIP. It returns the text's height, or with DT_VCENTER or DT_BOTTOM the
// offset from the rectangle's top to the bottom of the text.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "gdi/dc_access.h"
#include "gdi/text_render.h"
#include "win32/api.h"

using namespace vx::platform::gdi;
using vx::platform::kFontAscent;
using vx::platform::kFontCellHeight;

namespace {

// The alignment values share bits: TA_CENTER (6) contains TA_RIGHT (2), and TA_BASELINE (24)
// contains TA_BOTTOM (8). They must be compared whole under these masks, not tested bit by bit.
constexpr UINT kHorizontalAlign = TA_LEFT | TA_RIGHT | TA_CENTER;
constexpr UINT kVerticalAlign = TA_TOP | TA_BOTTOM | TA_BASELINE;

// Greedy wrapping: a word joins the current line while the result still fits. With room for "ab
// cd" but not "ab cd ef", the lines are "ab cd" and "ef".
std::vector<std::string> WrapWords(const std::string& line, int64_t width) {
  std::vector<std::string> lines;
  std::string current;
  size_t pos = 0;
  // The <= lets an empty line through once, so it comes out as one empty line.
  while (pos <= line.size()) {
    size_t end = line.find(' ', pos);
    if (end == std::string::npos) end = line.size();
    const std::string word = line.substr(pos, end - pos);
    const std::string candidate = current.empty() ? word : current + ' ' + word;
    // A word wider than the box is neither split nor preceded by a blank line; it gets a line to
    // itself.
    if (!current.empty() && TextWidth(candidate) > width) {
      lines.push_back(current);
      current = word;
    } else {
      current = candidate;
    }
    pos = end + 1;
  }
  lines.push_back(current);
  return lines;
}

// Splits at line feeds first, then wraps each piece by itself. "a\r\nb" gives "a" and "b", or "ab"
// with DT_SINGLELINE. Empty text still gives one empty line, so the height is never less than one
// cell.
std::vector<std::string> LayOutLines(std::string_view text, UINT format, int64_t width) {
  std::string clean;
  std::vector<std::string> lines;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n' && (format & DT_SINGLELINE) == 0) {
      lines.push_back(clean);
      clean.clear();
    } else if (c != '\n') {
      clean += c;
    }
  }
  lines.push_back(clean);
  // DT_SINGLELINE wins when both flags are set.
  if ((format & DT_WORDBREAK) == 0 || (format & DT_SINGLELINE) != 0) return lines;
  std::vector<std::string> wrapped;
  for (const std::string& line : lines) {
    for (std::string& part : WrapWords(line, width)) wrapped.push_back(std::move(part));
  }
  return wrapped;
}

}  // namespace

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
  // A null string is accepted only with length 0.
  if (c < 0 || (lpString == nullptr && c > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DcAccess access(hdc);
  if (!access) return FALSE;
  DeviceContext& dc = access.dc();
  const std::string_view text(lpString == nullptr ? "" : lpString, static_cast<size_t>(c));
  const bool updateCp = (dc.textAlign & TA_UPDATECP) != 0;
  // With TA_UPDATECP the text starts at the DC's current position, and the x and y arguments serve
  // only for the log.
  const int64_t refX = updateCp ? dc.position.x : x;
  const int64_t refY = updateCp ? dc.position.y : y;
  const int64_t width = TextWidth(text);

  int64_t left = refX;
  // With the reference point at 100 and text 50 wide, the left edge is 100, 50 for TA_RIGHT or 75
  // for TA_CENTER.
  switch (dc.textAlign & kHorizontalAlign) {
    case TA_RIGHT: left = refX - width; break;
    case TA_CENTER: left = refX - width / 2; break;
    default: break;
  }
  int64_t top = refY;
  switch (dc.textAlign & kVerticalAlign) {
    case TA_BOTTOM: top = refY - kFontCellHeight; break;
    case TA_BASELINE: top = refY - kFontAscent; break;
    default: break;
  }
  RenderTextLine(access.surface(), left, top, text, dc);
  if (updateCp) {
    const UINT h = dc.textAlign & kHorizontalAlign;
    // The position moves to the far end of the text, so the next call continues there: from 100
    // with width 24 it goes to 124, or to 76 for TA_RIGHT. Centred text leaves it alone, and y
    // never changes.
    if (h == TA_LEFT) dc.position.x = static_cast<LONG>(refX + width);
    if (h == TA_RIGHT) dc.position.x = static_cast<LONG>(refX - width);
  }
  access.Log("TextOutA", {x, y}, std::string(text));
  return TRUE;
}

int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  // -1 means a null-terminated string. Null with -1 is refused here, so strlen below never sees
  // it.
  if (lprc == nullptr || cchText < -1 || (lpchText == nullptr && cchText != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DcAccess access(hdc);
  if (!access) return 0;
  const size_t length = cchText == -1 ? std::strlen(lpchText) : static_cast<size_t>(cchText);
  const std::string_view text(lpchText == nullptr ? "" : lpchText, length);
  const RECT rc = *lprc;
  // 64-bit, because the difference of two LONGs can exceed 32 bits.
  const int64_t boxWidth = int64_t{rc.right} - rc.left;
  const std::vector<std::string> lines = LayOutLines(text, format, boxWidth);
  const int64_t height = static_cast<int64_t>(lines.size()) * kFontCellHeight;
  // Logged before the DT_CALCRECT branch, so calls that only measure are recorded too.
  access.Log("DrawTextA", {rc.left, rc.top, rc.right, rc.bottom, static_cast<int>(format)}, std::string(text));

  // Measuring draws nothing and moves only the right and bottom edges; left and top stay as given.
  if (format & DT_CALCRECT) {
    int64_t widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, TextWidth(line));
    lprc->right = Shift(rc.left, static_cast<LONG>(std::min<int64_t>(widest, INT32_MAX)));
    lprc->bottom = Shift(rc.top, static_cast<LONG>(std::min<int64_t>(height, INT32_MAX)));
    return static_cast<int>(std::min<int64_t>(height, INT32_MAX));
  }

  int64_t top = rc.top;
  const bool single = (format & DT_SINGLELINE) != 0;
  // With top 10, bottom 50 and a height of 16 the text starts at 10 + (40 - 16) / 2 = 22. Text
  // taller than the box starts above it.
  if (single && (format & DT_VCENTER)) top = rc.top + (int64_t{rc.bottom} - rc.top - height) / 2;
  // Tested after DT_VCENTER, so DT_BOTTOM wins if both are set; in the same way DT_RIGHT wins over
  // DT_CENTER below.
  if (single && (format & DT_BOTTOM)) top = rc.bottom - height;

  Surface surface = (format & DT_NOCLIP) ? access.surface() : access.surface().ClippedTo(rc);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int64_t width = TextWidth(lines[i]);
    int64_t left = rc.left;
    if (format & DT_CENTER) left = rc.left + (boxWidth - width) / 2;
    if (format & DT_RIGHT) left = rc.right - width;
    RenderTextLine(surface, left, top + static_cast<int64_t>(i) * kFontCellHeight, lines[i], access.dc());
  }
  // In the centred example this is 22 - 10 + 16 = 28, the distance from the rectangle's top to the
  // text's bottom.
  const int64_t result = single && (format & (DT_VCENTER | DT_BOTTOM)) ? top - rc.top + height : height;
  return static_cast<int>(std::min<int64_t>(result, INT32_MAX));
}
