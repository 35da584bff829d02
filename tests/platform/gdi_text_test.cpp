// TextOutA with its alignments and background modes, DrawTextA layout.
#include <string>

#include "gdi_fixture.h"

namespace vx::platform::testing {
namespace {

// Checks where text lands by measuring its ink, with expected positions built from the font's cell
// size and ascent. Colour, alignment and background mode are state of the DC and last until
// changed, so the tests set what they depend on before each TextOutA. DrawTextA is checked both
// through its return value, a height, and through the ink or the rectangle it leaves.
constexpr COLORREF kInk = RGB(0, 0, 0);
constexpr COLORREF kPaper = RGB(91, 130, 200);

class TextTest : public ScreenDcTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, since it obtains dc_.
    ScreenDcTest::SetUp();
    ASSERT_NE(SetTextColor(dc_, kInk), CLR_INVALID);
    // Transparent mode leaves the screen between the strokes alone. Zero is the failure value;
    // success returns the previous mode.
    ASSERT_NE(SetBkMode(dc_, TRANSPARENT), 0);
  }
};

TEST_F(TextTest, CentredTextHasItsInkAroundTheReferenceX) {
  const std::string text = "Touch the blinking target";
  const int x = 512, y = 307;
  ASSERT_NE(SetTextAlign(dc_, TA_CENTER | TA_TOP), GDI_ERROR);
  ASSERT_TRUE(TextOutA(dc_, x, y, text.c_str(), static_cast<int>(text.size())));
  const RECT box = InkBox(kInk);
  // 25 characters, so the cells reach 12.5 cell widths to each side of x. Ink may be narrower than
  // its cells, hence bounds and not exact edges.
  const int halfWidth = static_cast<int>(text.size()) * kFontCellWidth / 2;
  EXPECT_LE(std::abs((box.left + box.right) / 2 - x), kFontCellWidth);
  EXPECT_GE(box.left, x - halfWidth);
  EXPECT_LE(box.right, x + halfWidth);
  EXPECT_GT(box.right - box.left, halfWidth);  // the text is really there, and wide
  EXPECT_GE(box.top, y);
  EXPECT_LE(box.bottom, y + kFontCellHeight);
}

TEST_F(TextTest, AlignmentPlacesTheTextRelativeToTheReferencePoint) {
  // "Hg": a capital sits on the baseline, the g reaches the cell's bottom.
  const int x = 400, y = 300;
  const int width = 2 * kFontCellWidth;
  const struct {
    UINT align;
    int left;        // expected cell left
    int cellTop;     // expected cell top
  } cases[] = {
      {TA_LEFT | TA_TOP, x, y},
      {TA_RIGHT | TA_TOP, x - width, y},
      {TA_CENTER | TA_TOP, x - width / 2, y},
      {TA_LEFT | TA_BOTTOM, x, y - kFontCellHeight},
      {TA_LEFT | TA_BASELINE, x, y - kFontAscent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "align " << c.align);
    FillScreen(kBackground);
    // Replaces the alignment of the case before. TA_RIGHT puts the cells' left edge at 400 minus
    // two cell widths; TA_BASELINE puts their top one ascent above y.
    SetTextAlign(dc_, c.align);
    ASSERT_TRUE(TextOutA(dc_, x, y, "Hg", 2));
    const RECT box = InkBox(kInk);
    EXPECT_EQ(box.left, c.left);  // H's left stem is the cell's first column
    EXPECT_LE(box.right, c.left + width);
    EXPECT_EQ(box.bottom, c.cellTop + kFontCellHeight);  // g's descender
    EXPECT_EQ(box.top, c.cellTop + 1);                   // H's top, below the cell's blank row
  }
}

TEST_F(TextTest, OpaqueModeFillsTheTextCellsWithTheBackgroundColour) {
  ASSERT_EQ(SetBkMode(dc_, OPAQUE), TRANSPARENT);
  ASSERT_NE(SetBkColor(dc_, kPaper), CLR_INVALID);
  ASSERT_TRUE(TextOutA(dc_, 100, 50, "QUIT", 4));
  const ScreenImage image = CaptureScreen();
  const int w = 4 * kFontCellWidth, h = kFontCellHeight;
  // Ink and paper together must account for every pixel of the four cells, with no background
  // left.
  EXPECT_EQ(image.Count(kPaper, 100, 50, 100 + w, 50 + h) + image.Count(kInk, 100, 50, 100 + w, 50 + h),
            static_cast<size_t>(w * h));
  EXPECT_GT(image.Count(kInk, 100, 50, 100 + w, 50 + h), 20u);
  // Equal counts mean that no paper colour fell outside the cells.
  EXPECT_EQ(image.Count(kPaper, 0, 0, 1024, 768), image.Count(kPaper, 100, 50, 100 + w, 50 + h));

  FillScreen(kBackground);
  ASSERT_EQ(SetBkMode(dc_, TRANSPARENT), OPAQUE);
  ASSERT_TRUE(TextOutA(dc_, 100, 50, "QUIT", 4));
  // kPaper is still the DC's background colour, but transparent mode must not use it.
  EXPECT_EQ(CaptureScreen().Count(kPaper, 0, 0, 1024, 768), 0u);
}

TEST_F(TextTest, UnprintableCharactersShowAsBoxesAndBadArgumentsFail) {
  ASSERT_TRUE(TextOutA(dc_, 10, 10, "\x01", 1));
  EXPECT_GT(CaptureScreen().Count(kInk, 10, 10, 10 + kFontCellWidth, 10 + kFontCellHeight), 10u);
  EXPECT_FALSE(TextOutA(dc_, 10, 10, "x", -1));
  EXPECT_FALSE(TextOutA(dc_, 10, 10, nullptr, 3));
  // With a count of 0 the pointer does not matter, so null succeeds here and fails with 3.
  EXPECT_TRUE(TextOutA(dc_, 10, 10, nullptr, 0));
}

TEST_F(TextTest, DrawTextCentresASingleLineInTheRectangle) {
  RECT rc{100, 100, 300, 200};
  // A length of -1 makes the call measure the string up to its terminator. The rectangle's centre
  // is (200, 150).
  const int result = DrawTextA(dc_, "CLEAR", -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  const RECT box = InkBox(kInk);
  EXPECT_LE(std::abs((box.left + box.right) / 2 - 200), kFontCellWidth / 2 + 1);
  EXPECT_LE(std::abs((box.top + box.bottom) / 2 - 150), kFontCellHeight / 2);
  EXPECT_EQ(box.right - box.left, 5 * kFontCellWidth - 1);
  // With DT_VCENTER the result is the offset from the top to the text's bottom.
  EXPECT_EQ(result, (100 - kFontCellHeight) / 2 + kFontCellHeight);
}

TEST_F(TextTest, DrawTextCalcRectMeasuresWithoutDrawing) {
  RECT rc{10, 20, 500, 500};
  EXPECT_EQ(DrawTextA(dc_, "QUIT", 4, &rc, DT_CALCRECT | DT_SINGLELINE), kFontCellHeight);
  EXPECT_EQ(rc.left, 10);
  EXPECT_EQ(rc.top, 20);
  // Only right and bottom are rewritten, to fit the text; left and top stay as the anchor.
  EXPECT_EQ(rc.right, 10 + 4 * kFontCellWidth);
  EXPECT_EQ(rc.bottom, 20 + kFontCellHeight);
  RECT lines{0, 0, 500, 500};
  // "\r\n" counts as one break, giving two lines; the width comes from the longer one, "three".
  EXPECT_EQ(DrawTextA(dc_, "one\r\nthree", -1, &lines, DT_CALCRECT), 2 * kFontCellHeight);
  EXPECT_EQ(lines.right, 5 * kFontCellWidth);
  EXPECT_EQ(CaptureScreen().Count(kInk, 0, 0, 1024, 768), 0u);
}

TEST_F(TextTest, DrawTextClipsToTheRectangleAndWrapsWords) {
  RECT narrow{100, 100, 130, 200};
  ASSERT_GT(DrawTextA(dc_, "a long line of text", -1, &narrow, DT_SINGLELINE), 0);
  const RECT clipped = InkBox(kInk);
  EXPECT_GE(clipped.left, 100);
  EXPECT_LE(clipped.right, 130);

  FillScreen(kBackground);
  RECT wrap{100, 100, 100 + 12 * kFontCellWidth, 300};
  // "one two" takes 7 cells and adding " three" would make 13, over the 12 available. "three four"
  // takes 10, so two lines are enough.
  EXPECT_EQ(DrawTextA(dc_, "one two three four", -1, &wrap, DT_WORDBREAK), 2 * kFontCellHeight);
  const RECT wrapped = InkBox(kInk);
  EXPECT_LE(wrapped.right, 100 + 12 * kFontCellWidth);
  // Ink below the first line's cell proves that the second line was drawn and not just counted.
  EXPECT_GT(wrapped.bottom, 100 + kFontCellHeight);
  EXPECT_EQ(DrawTextA(dc_, "x", -1, nullptr, 0), 0);
}

}  // namespace
}  // namespace vx::platform::testing
