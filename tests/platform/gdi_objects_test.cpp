// GDI objects and DCs: defaults, selection, deletion, handles, quota.
#include <set>
#include <vector>

#include "gdi_fixture.h"

namespace vx::platform::testing {
namespace {

using ObjectTest = ScreenDcTest;

// Exercises the life of GDI objects and DCs through return values and the two live counters.
// Selecting an object hands back the one it replaces, which is how the tests read a DC's current
// state. A deleted object that is still selected lives on until it is deselected or its DC is
// released, so counts are compared before and after those steps.
TEST_F(ObjectTest, SelectObjectReturnsThePreviousObjectOfTheSameKind) {
  HPEN pen1 = CreatePen(PS_SOLID, 2, RGB(1, 2, 3));
  HPEN pen2 = CreatePen(PS_SOLID, 1, RGB(4, 5, 6));
  HBRUSH brush = CreateSolidBrush(RGB(7, 8, 9));
  ASSERT_TRUE(pen1 && pen2 && brush);
  EXPECT_EQ(SelectObject(dc_, pen1), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(dc_, brush), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(SelectObject(dc_, pen2), pen1);
  EXPECT_EQ(SelectObject(dc_, GetStockObject(DEFAULT_GUI_FONT)), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(SelectObject(dc_, GetStockObject(BLACK_PEN)), pen2);
  EXPECT_EQ(SelectObject(dc_, GetStockObject(WHITE_BRUSH)), brush);
  for (HGDIOBJ o : {HGDIOBJ(pen1), HGDIOBJ(pen2), HGDIOBJ(brush)}) EXPECT_TRUE(DeleteObject(o));
}

TEST_F(ObjectTest, NewDcStartsWithTheDefaultColoursModesAndObjects) {
  // Each setter returns the previous value, so setting something new is the way to read the
  // default.
  EXPECT_EQ(SetTextColor(dc_, RGB(1, 1, 1)), RGB(0, 0, 0));
  EXPECT_EQ(SetBkColor(dc_, RGB(1, 1, 1)), RGB(255, 255, 255));
  EXPECT_EQ(SetBkMode(dc_, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetTextAlign(dc_, TA_CENTER), static_cast<UINT>(TA_LEFT | TA_TOP));
  // The default pen is black, one pixel; the default brush white.
  ASSERT_TRUE(Rectangle(dc_, 10, 10, 20, 20));
  // The rectangle covers 10 to 19 on both axes: (10, 10) is a corner of the outline, (15, 15) lies
  // in the filled interior.
  EXPECT_EQ(GetPixel(dc_, 10, 10), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc_, 15, 15), RGB(255, 255, 255));
  // Settings belong to one DC: a second DC starts afresh.
  HDC other = GetDC(nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, dc_);
  // dc_ was set to RGB(1, 1, 1) above, yet the second DC still reports black.
  EXPECT_EQ(SetTextColor(other, RGB(2, 2, 2)), RGB(0, 0, 0));
  EXPECT_EQ(ReleaseDC(nullptr, other), 1);
}

TEST_F(ObjectTest, StockObjectsSurviveDeleteObject) {
  for (int i : {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN,
                BLACK_PEN, NULL_PEN, SYSTEM_FONT, DEFAULT_GUI_FONT}) {
    HGDIOBJ stock = GetStockObject(i);
    ASSERT_NE(stock, nullptr) << i;
    // Deleting a stock object reports success but has no effect: the same handle comes back and
    // can be selected.
    EXPECT_TRUE(DeleteObject(stock));
    EXPECT_EQ(GetStockObject(i), stock);
    EXPECT_NE(SelectObject(dc_, stock), nullptr) << i;
  }
  EXPECT_EQ(GetStockObject(9), nullptr);  // no stock object has this index
  const RECT rc{0, 0, 4, 4};
  ASSERT_EQ(FillRect(dc_, &rc, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH))), 1);
  EXPECT_EQ(GetPixel(dc_, 3, 3), RGB(128, 128, 128));
}

TEST_F(ObjectTest, DeletingASelectedPenKeepsItDrawingUntilItIsDeselected) {
  const size_t before = CountGdiObjects();
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
  ASSERT_NE(SelectObject(dc_, pen), nullptr);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(pen));  // the handle is dead at once
  HDC other = GetDC(nullptr);
  EXPECT_EQ(SelectObject(other, pen), nullptr);
  ReleaseDC(nullptr, other);
  Line(50, 60, 70, 60);
  EXPECT_EQ(GetPixel(dc_, 55, 60), RGB(200, 0, 0));
  // The handle is dead, but the pen itself still counts as one object while dc_ holds it.
  EXPECT_EQ(CountGdiObjects(), before + 1);
  // Deselecting returns the dead handle and frees the pen, which brings the count back.
  EXPECT_EQ(SelectObject(dc_, GetStockObject(BLACK_PEN)), pen);
  EXPECT_EQ(CountGdiObjects(), before);
}

TEST_F(ObjectTest, ReleasingADcFreesTheDeletedObjectsItHeld) {
  const size_t objects = CountGdiObjects();
  const size_t dcs = CountDeviceContexts();
  HDC dc = GetDC(nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 9));
  SelectObject(dc, brush);
  // The brush is still selected, so from here on only the DC keeps it alive.
  DeleteObject(brush);
  EXPECT_EQ(CountDeviceContexts(), dcs + 1);
  EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
  EXPECT_EQ(CountGdiObjects(), objects);
  EXPECT_EQ(CountDeviceContexts(), dcs);
}

TEST_F(ObjectTest, BadHandlesFail) {
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  HDC released = GetDC(nullptr);
  ASSERT_EQ(ReleaseDC(nullptr, released), 1);
  const HDC bogusDc = reinterpret_cast<HDC>(static_cast<uintptr_t>(0x12345678));
  const RECT rc{0, 0, 1, 1};
  POINT pt;
  EXPECT_EQ(ReleaseDC(nullptr, released), 0);
  // dc_ was obtained for the null window, so naming another window fails and leaves it valid for
  // the checks below and for TearDown.
  EXPECT_EQ(ReleaseDC(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234)), dc_), 0);  // other window
  // Four kinds of bad handle: null, already released, never issued, and a live handle of another
  // kind. The failure value depends on the function: null, FALSE, 0, CLR_INVALID or GDI_ERROR.
  for (HDC bad : {HDC(nullptr), released, bogusDc, reinterpret_cast<HDC>(pen)}) {
    EXPECT_EQ(SelectObject(bad, pen), nullptr);
    EXPECT_FALSE(MoveToEx(bad, 1, 1, &pt));
    EXPECT_FALSE(LineTo(bad, 1, 1));
    EXPECT_FALSE(Rectangle(bad, 0, 0, 1, 1));
    EXPECT_FALSE(Arc(bad, 0, 0, 1, 1, 0, 0, 0, 0));
    EXPECT_FALSE(TextOutA(bad, 0, 0, "a", 1));
    EXPECT_EQ(FillRect(bad, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 0);
    EXPECT_EQ(GetPixel(bad, 0, 0), CLR_INVALID);
    EXPECT_EQ(SetTextColor(bad, 0), CLR_INVALID);
    EXPECT_EQ(SetBkMode(bad, OPAQUE), 0);
    EXPECT_EQ(SetTextAlign(bad, TA_LEFT), static_cast<UINT>(GDI_ERROR));
  }
  EXPECT_EQ(SelectObject(dc_, nullptr), nullptr);
  // A DC is not a GDI object in this sense: it can be neither selected nor deleted through these
  // calls.
  EXPECT_EQ(SelectObject(dc_, reinterpret_cast<HGDIOBJ>(dc_)), nullptr);
  EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(dc_)));
  EXPECT_FALSE(DeleteObject(nullptr));
  EXPECT_EQ(CreatePen(99, 1, 0), nullptr);
  EXPECT_EQ(SetBkMode(dc_, 7), 0);
  // None of the failed selections took hold of the pen, so it is still alive here and is freed at
  // once.
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_EQ(SelectObject(dc_, pen), nullptr);
}

TEST_F(ObjectTest, HandlesAreUnique32BitValuesAndTheQuotaIsEnforced) {
  const size_t before = CountGdiObjects();
  std::vector<HBRUSH> brushes;
  // Seeded with the DC's handle, because handles of different kinds must not collide either.
  std::set<uintptr_t> values{reinterpret_cast<uintptr_t>(dc_)};
  for (;;) {
    HBRUSH b = CreateSolidBrush(RGB(1, 1, 1));
    if (b == nullptr) break;
    brushes.push_back(b);
    ASSERT_LE(reinterpret_cast<uintptr_t>(b), 0xFFFFFFFFu);
    // Nothing is deleted inside the loop, so a repeated value would mean two live objects sharing
    // one handle.
    ASSERT_TRUE(values.insert(reinterpret_cast<uintptr_t>(b)).second);
    // Ends the loop if creation never fails.
    ASSERT_LE(brushes.size(), 20000u) << "no quota";
  }
  EXPECT_GE(brushes.size(), 9000u);
  EXPECT_EQ(GetDC(nullptr), nullptr);  // DCs count against the same quota
  for (HBRUSH b : brushes) ASSERT_TRUE(DeleteObject(b));
  EXPECT_EQ(CountGdiObjects(), before);
  // Works again now that the brushes have made room.
  HDC dc = GetDC(nullptr);
  EXPECT_NE(dc, nullptr);
  ReleaseDC(nullptr, dc);
}

}  // namespace
}  // namespace vx::platform::testing
