// The canvas: text in a box, lines with flat caps, ellipse outlines, fills, and the symbols and
// emoji of the program's texts.
#include "render/canvas.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "pixels.h"
#include "program_symbols.h"
#include "render/art_text.h"

namespace korvex::render {
namespace {

using testing::changed;
using testing::colourful;
using testing::countIf;
using testing::dark;
using testing::px;
using testing::Region;
using testing::visible;

// Draws `text` in black at `size` in `box` on a transparent w × h bitmap.
scene::Bitmap textOn(int w, int h, RectF box, const std::string& text, float size = 28) {
  scene::Bitmap b(w, h);
  Canvas c(b);
  c.beginScene();
  c.setFill(0xFF000000);
  c.setFontSize(size);
  c.fillText(box, text);
  c.endScene();
  return b;
}

TEST(Canvas, TextGoesIntoItsBoxFromTheTopLeftCorner) {
  const scene::Bitmap b = textOn(400, 120, {50, 40, 350, 80}, "Start: 125");
  EXPECT_GT(countIf(b, {50, 40, 350, 80}, dark), 50);
  EXPECT_EQ(countIf(b, {0, 0, 400, 40}, visible), 0);
  EXPECT_EQ(countIf(b, {0, 0, 50, 120}, visible), 0);
  EXPECT_EQ(countIf(b, {0, 80, 400, 120}, visible), 0);
  // Left aligned: the ink starts near the left edge and leaves the right part of the box empty.
  EXPECT_GT(countIf(b, {50, 40, 70, 80}, dark), 0);
  EXPECT_EQ(countIf(b, {250, 40, 350, 80}, visible), 0);
}

TEST(Canvas, TextIsClippedToItsBoxAndNeverWraps) {
  const std::string longText = "a line far too long for the little box it is given to fill";
  const scene::Bitmap b = textOn(600, 120, {10, 10, 110, 45}, longText);
  EXPECT_GT(countIf(b, {10, 10, 110, 45}, dark), 50);
  EXPECT_EQ(countIf(b, {110, 0, 600, 120}, visible), 0);  // clipped at the right edge
  EXPECT_EQ(countIf(b, {0, 45, 600, 120}, visible), 0);   // no second line
}

TEST(Canvas, FontSizeSetsTheHeightOfTheInk) {
  auto inkRows = [](const scene::Bitmap& b) {
    int rows = 0;
    for (int y = 0; y < b.height; ++y) rows += countIf(b, {0, y, b.width, y + 1}, dark) > 0 ? 1 : 0;
    return rows;
  };
  const int small = inkRows(textOn(300, 100, {0, 0, 300, 100}, "H", 14));
  const int large = inkRows(textOn(300, 100, {0, 0, 300, 100}, "H", 28));
  EXPECT_GT(small, 6);
  EXPECT_NEAR(large, 2 * small, 3);
}

// On a bitmap of density 2 the caller still places things in the picture's units: the same box
// holds the text, at twice the pixels, and a line keeps its place and thickness in units.
TEST(Canvas, ADenseBitmapIsDrawnOnInItsUnits) {
  scene::Bitmap b = scene::Bitmap::ofUnits(400, 120, 2);
  Canvas c(b);
  c.beginScene();
  c.setFill(0xFF000000);
  c.setFontSize(28);
  c.fillText({50, 40, 350, 80}, "Start: 125");
  c.drawLine({0, 110}, {400, 110}, 4, 0xFF000000);
  c.endScene();
  ASSERT_EQ(b.width, 800);
  EXPECT_GT(countIf(b, {100, 80, 700, 160}, dark), 200);
  EXPECT_EQ(countIf(b, {0, 0, 800, 80}, visible), 0);
  EXPECT_EQ(countIf(b, {0, 0, 100, 200}, visible), 0);
  EXPECT_EQ(countIf(b, {0, 160, 800, 216}, visible), 0);
  EXPECT_EQ(countIf(b, {0, 216, 800, 224}, dark), 800 * 8);  // rows 216..223: the line, 4 units thick
  EXPECT_EQ(countIf(b, {0, 224, 800, 240}, visible), 0);
}

TEST(Canvas, LinesHaveTheirThicknessAndFlatCaps) {
  scene::Bitmap b(100, 100);
  Canvas c(b);
  c.beginScene();
  c.drawLine({20, 50}, {80, 50}, 6, 0xFF0000FF);
  c.endScene();
  EXPECT_TRUE(testing::blue(px(b, 50, 48)));
  EXPECT_TRUE(testing::blue(px(b, 50, 52)));
  EXPECT_EQ(countIf(b, {0, 0, 100, 46}, visible), 0);  // 3 pixels either side of row 50
  EXPECT_EQ(countIf(b, {0, 54, 100, 100}, visible), 0);
  EXPECT_EQ(countIf(b, {0, 0, 20, 100}, visible), 0);  // no cap beyond the end points
  EXPECT_EQ(countIf(b, {80, 0, 100, 100}, visible), 0);
}

TEST(Canvas, AnEllipseIsTheOutlineInscribedInItsBox) {
  scene::Bitmap b(100, 100);
  Canvas c(b);
  c.beginScene();
  c.drawEllipse({20, 30, 80, 70}, 4, 0xFFFF0000);  // 60 wide, 40 high
  c.endScene();
  EXPECT_TRUE(testing::red(px(b, 50, 30)));  // top of the outline
  EXPECT_TRUE(testing::red(px(b, 20, 50)));  // left
  EXPECT_TRUE(testing::red(px(b, 79, 50)));  // right
  EXPECT_FALSE(visible(px(b, 50, 50)));      // hollow
  EXPECT_EQ(countIf(b, {0, 0, 100, 27}, visible), 0);
  EXPECT_EQ(countIf(b, {0, 73, 100, 100}, visible), 0);
}

TEST(Canvas, FillsArePremultipliedLikeTheBitmap) {
  scene::Bitmap b(10, 10);
  Canvas c(b);
  c.beginScene();
  c.fillRect({0, 0, 5, 10}, 0xFF123456);
  c.fillRect({5, 0, 10, 10}, 0x80FF0000);
  c.endScene();
  EXPECT_EQ(b.pixels[0], 0xFF123456u);
  const testing::Px half = px(b, 7, 5);
  EXPECT_EQ(half.a, 0x80);
  EXPECT_EQ(half.r, 0x80);  // 255 × 128/255
  EXPECT_EQ(half.g, 0);
}

TEST(Canvas, DrawingOutsideAPassFailsLoudly) {
  scene::Bitmap b(10, 10);
  Canvas c(b);
  EXPECT_THROW(c.fillText({0, 0, 10, 10}, "x"), std::logic_error);
  EXPECT_THROW(c.endScene(), std::logic_error);
  c.beginScene();
  EXPECT_THROW(c.beginScene(), std::logic_error);
  c.endScene();
  EXPECT_EQ(countIf(b, testing::whole(b), visible), 0);
}

TEST(Canvas, EverySymbolOfTheTextsHasAFont) {
  // A character without a font would be drawn as a box with its hex code: ink, but the wrong one.
  ASSERT_GT(unknownGlyphs("\xF3\xB0\x80\x80"), 0) << "the check must see a missing glyph";  // U+F0000
  for (const std::string& s : testing::kProgramSymbols) {
    SCOPED_TRACE(s);
    EXPECT_EQ(unknownGlyphs(s), 0);
    const scene::Bitmap b = textOn(60, 50, {0, 0, 60, 50}, s);
    EXPECT_GT(countIf(b, testing::whole(b), visible), 20);
  }
}

TEST(Canvas, EmojiAreDrawnInTheirOwnColours) {
  // Black fill, yet the dollar sign and the memo come out coloured: the colour emoji font drew them.
  for (const char* emoji : {"\xF0\x9F\x92\xB2", "\xF0\x9F\x93\x9D"}) {
    const scene::Bitmap b = textOn(60, 50, {0, 0, 60, 50}, emoji);
    EXPECT_GT(countIf(b, testing::whole(b), colourful), 30) << emoji;
  }
  const scene::Bitmap plain = textOn(60, 50, {0, 0, 60, 50}, "$");
  EXPECT_EQ(countIf(plain, testing::whole(plain), colourful), 0);
}

TEST(Canvas, RedrawingFromACleanCopyGivesTheSamePicture) {
  scene::Bitmap clean(200, 60);
  scene::Bitmap b = clean;
  for (int pass = 0; pass < 2; ++pass) {
    b = clean;
    Canvas c(b);
    c.beginScene();
    c.fillText({0, 0, 200, 60}, "W +36");
    c.endScene();
  }
  const scene::Bitmap once = textOn(200, 60, {0, 0, 200, 60}, "W +36", 12);
  EXPECT_GT(changed(b, clean, testing::whole(b)), 0);
  EXPECT_EQ(b, once);  // default size 12 and black fill, drawn once
}

}  // namespace
}  // namespace korvex::render
