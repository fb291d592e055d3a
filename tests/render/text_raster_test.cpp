// Text layers at their resolution and the front faces of 3D texts.
#include "render/text_raster.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pixels.h"

namespace korvex::render {
namespace {

using testing::countIf;
using testing::px;
using testing::visible;

std::unique_ptr<scene::SceneObject> layer(const std::string& text, float w, float h, scene::TextLook look) {
  auto o = std::make_unique<scene::SceneObject>(scene::ObjectKind::TextLayer, "txt", nullptr);
  o->width = w;
  o->height = h;
  o->text = text;
  o->look = look;
  return o;
}

TEST(TextRaster, ALayerIsItsSizeTimesItsResolutionWithTheTextTopLeft) {
  // The message line of the header: 14.8717 × 2.0794 units at 50 pixels a unit, black, size 32.
  const auto o = layer("Modular Betting", 14.8717f, 2.0794f,
                       {.fontFamily = "", .fontSize = 32, .color = 0xFF000000, .resolution = 50});
  const scene::Bitmap b = rasterizeTextLayer(*o);
  EXPECT_EQ(b.width, 744);
  EXPECT_EQ(b.height, 104);
  EXPECT_GT(countIf(b, {0, 0, 60, 45}, testing::dark), 20);      // starts at the top-left
  EXPECT_EQ(countIf(b, {400, 0, b.width, b.height}, visible), 0);  // a short text leaves the right empty
  EXPECT_EQ(countIf(b, {0, 50, b.width, b.height}, visible), 0);   // one line of 32 pixels
}

// On a window shown larger than its base size a layer is rasterized with more pixels, not
// stretched: the same lines, the same words on each, each ink edge where the base picture has it.
TEST(TextRaster, ALayerAtTwiceTheDensityIsTheSamePictureWithTwiceThePixels) {
  const auto o = layer("Check your internet connection and the statistics server", 6, 2,
                       {.fontFamily = "", .fontSize = 20, .color = 0xFF000000, .resolution = 50});
  const scene::Bitmap base = rasterizeTextLayer(*o);
  const scene::Bitmap dense = rasterizeTextLayer(*o, 2);
  ASSERT_EQ(dense.width, base.width * 2);
  ASSERT_EQ(dense.height, base.height * 2);
  // Ink per row band: where the base picture has ink, the dense one has it in the doubled rows.
  int rowsAgreeing = 0;
  for (int y = 0; y < base.height; ++y) {
    const bool baseInk = countIf(base, {0, y, base.width, y + 1}, visible) > 0;
    const bool denseInk = countIf(dense, {0, 2 * y, dense.width, 2 * y + 2}, visible) > 0;
    rowsAgreeing += baseInk == denseInk ? 1 : 0;
  }
  EXPECT_GE(rowsAgreeing, base.height - 2) << "the lines break at the same words";
  // The ink covers the same share of the picture (within antialiasing).
  auto coverage = [](const scene::Bitmap& b) {
    double sum = 0;
    for (int y = 0; y < b.height; ++y) {
      for (int x = 0; x < b.width; ++x) sum += px(b, x, y).a / 255.0;
    }
    return sum / (static_cast<double>(b.width) * b.height);
  };
  EXPECT_NEAR(coverage(dense), coverage(base), coverage(base) * 0.08);
  EXPECT_EQ(rasterizeTextLayer(*o, 0.5f).width, base.width) << "never fewer pixels than the base";
}

TEST(TextRaster, ALayerUsesItsColourAndWeight) {
  scene::TextLook look{.fontFamily = "", .fontSize = 80, .bold = false, .color = 0xFFFF0000, .resolution = 50};
  const scene::Bitmap regular = rasterizeTextLayer(*layer("v", 1.1f, 1.8f, look));
  look.bold = true;
  const scene::Bitmap bold = rasterizeTextLayer(*layer("v", 1.1f, 1.8f, look));
  const int regularInk = countIf(regular, testing::whole(regular), testing::red);
  EXPECT_GT(regularInk, 200);
  EXPECT_GT(countIf(bold, testing::whole(bold), testing::red), regularInk * 6 / 5);
  EXPECT_EQ(countIf(bold, testing::whole(bold), testing::dark), 0);
}

TEST(TextRaster, AnEmptyLayerIsTransparent) {
  scene::TextLook look;
  look.fontSize = 17;
  look.resolution = 25;
  const scene::Bitmap b = rasterizeTextLayer(*layer("", 22.8985f, 4.2132f, look));
  EXPECT_EQ(b.width, 572);
  EXPECT_EQ(countIf(b, testing::whole(b), visible), 0);
}

TEST(TextRaster, A3DTextIsWhiteCentredAndFillsItsBox) {
  scene::SceneObject o(scene::ObjectKind::Text3D, "txtStat2", nullptr);
  o.width = 0.7444f;
  o.height = 0.9f;
  o.text = "17";
  const scene::Bitmap b = rasterizeText3D(o, 100);
  EXPECT_EQ(b.width, 74);
  EXPECT_EQ(b.height, 90);
  int left = b.width, right = -1, top = b.height, bottom = -1;
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      if (!testing::white(px(b, x, y))) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  ASSERT_GE(right, 0) << "no white ink";
  EXPECT_NEAR((left + right) / 2.0, b.width / 2.0, 4);
  EXPECT_NEAR((top + bottom) / 2.0, b.height / 2.0, 8);
  EXPECT_GT(right - left, b.width / 2);  // large: the text fills most of the width
  EXPECT_GT(left, 0);                    // but stays inside it
  EXPECT_LT(right, b.width - 1);
}

}  // namespace
}  // namespace korvex::render
