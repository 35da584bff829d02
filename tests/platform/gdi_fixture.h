// Shared set-up for the drawing tests: a cleared screen, an empty draw log and a
// DC on the whole screen, released afterwards.
#pragma once

#include <gtest/gtest.h>

#include "platform/framebuffer.h"
#include "win32/api.h"

namespace vx::platform::testing {

constexpr COLORREF kBackground = RGB(10, 20, 30);

// Bounding box of the pixels of COLOR on the screen; empty (0,0,0,0) if none.
inline RECT InkBox(COLORREF color) {
  const ScreenImage image = CaptureScreen();
  RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.At(x, y) != color) continue;
      box.left = std::min<LONG>(box.left, x);
      box.top = std::min<LONG>(box.top, y);
      box.right = std::max<LONG>(box.right, x + 1);
      box.bottom = std::max<LONG>(box.bottom, y + 1);
    }
  }
  return box.left == INT32_MAX ? RECT{0, 0, 0, 0} : box;
}

class ScreenDcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FillScreen(kBackground);
    ClearDrawLog();
    dc_ = GetDC(nullptr);
    ASSERT_NE(dc_, nullptr);
  }
  void TearDown() override {
    if (dc_ != nullptr) {
      EXPECT_EQ(ReleaseDC(nullptr, dc_), 1);
    }
  }

  // Selects a new solid pen, deleting it when the DC is released.
  void UsePen(int width, COLORREF color, int style = PS_SOLID) {
    HPEN pen = CreatePen(style, width, color);
    ASSERT_NE(pen, nullptr);
    ASSERT_NE(SelectObject(dc_, pen), nullptr);
    ASSERT_TRUE(DeleteObject(pen));  // freed when deselected
  }
  void UseBrush(COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    ASSERT_NE(brush, nullptr);
    ASSERT_NE(SelectObject(dc_, brush), nullptr);
    ASSERT_TRUE(DeleteObject(brush));
  }
  void Line(int x0, int y0, int x1, int y1) {
    ASSERT_TRUE(MoveToEx(dc_, x0, y0, nullptr));
    ASSERT_TRUE(LineTo(dc_, x1, y1));
  }

  HDC dc_ = nullptr;
};

}  // namespace vx::platform::testing
