// The header's text layers as the window shows them: the three layers of the product name read as
// one word with the font's own letter spacing and one baseline, at the window's normal size and at
// twice that size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/layout.h"
#include "pixels.h"
#include "render/text_raster.h"
#include "scene/runtime.h"

namespace korvex::render {
namespace {

using scene::SceneObject;

// The first and one-past-the-last pixel column holding ink, and one past the lowest inked row.
struct InkColumns {
  int left = -1;
  int right = -1;
  int bottom = -1;
  int width() const { return right - left; }
};

InkColumns inkColumns(const scene::Bitmap& b) {
  InkColumns ink;
  for (int x = 0; x < b.width; ++x) {
    if (testing::countIf(b, {x, 0, x + 1, b.height}, testing::visible) == 0) continue;
    if (ink.left < 0) ink.left = x;
    ink.right = x + 1;
  }
  for (int y = 0; y < b.height; ++y) {
    if (testing::countIf(b, {0, y, b.width, y + 1}, testing::visible) > 0) ink.bottom = y + 1;
  }
  return ink;
}

class LogoSpacing : public ::testing::TestWithParam<float> {
 protected:
  LogoSpacing() {
    app::buildLayout(rt.scene);
    rt.camera.viewportWidth *= GetParam();
    rt.camera.viewportHeight *= GetParam();
  }

  // Where a pixel column of a layer's picture lands in the window, along the layer's middle line.
  float windowX(const SceneObject& layer, int column) const {
    const float units = static_cast<float>(column) / layer.look.resolution;
    return rt.windowPointOf(layer.name(), -layer.width / 2 + units, 0).x;
  }
  // Where a pixel row of a layer's picture lands in the window, down the layer's middle.
  float windowY(const SceneObject& layer, int row) const {
    const float units = static_cast<float>(row) / layer.look.resolution;
    return rt.windowPointOf(layer.name(), 0, -layer.height / 2 + units).y;
  }

  // Ink columns of `text` in the look of the layer `like`, laid out on one wide layer.
  InkColumns inkOf(const std::string& text, const SceneObject& like) const {
    SceneObject word(scene::ObjectKind::TextLayer, "word", nullptr);
    word.width = 20;
    word.height = like.height;
    word.look = like.look;
    word.look.align = scene::TextAlign::Left;
    word.text = text;
    return inkColumns(rasterizeTextLayer(word));
  }

  scene::VirtualClock clock;
  scene::Runtime rt{clock};
};

TEST_P(LogoSpacing, TheRedLetterSitsBetweenThePartsAtTheFontsOwnSpacing) {
  const SceneObject& first = rt.scene.at("txtLogo");
  const SceneObject& letter = rt.scene.at("txtLogoE");
  const SceneObject& last = rt.scene.at("txtLogo2");
  ASSERT_EQ(first.text + letter.text + last.text, "Korvex");

  // The ink gaps the font itself leaves around the letter when the word is set in one piece: where
  // a prefix's ink ends, less the width of its last letter's ink, is where that letter's ink starts.
  const InkColumns head = inkOf(first.text, first);
  const InkColumns withLetter = inkOf(first.text + letter.text, first);
  const InkColumns withNext = inkOf(first.text + letter.text + last.text.substr(0, 1), first);
  const int letterStarts = withLetter.right - inkOf(letter.text, first).width();
  const int nextStarts = withNext.right - inkOf(last.text.substr(0, 1), first).width();
  const float perPixel = (windowX(letter, 50) - windowX(letter, 0)) / 50;  // window pixels per layer pixel
  const float wantBefore = static_cast<float>(letterStarts - head.right) * perPixel;
  const float wantAfter = static_cast<float>(nextStarts - withLetter.right) * perPixel;

  // The three layers as the window places them.
  const InkColumns a = inkColumns(rasterizeTextLayer(first));
  const InkColumns b = inkColumns(rasterizeTextLayer(letter));
  const InkColumns c = inkColumns(rasterizeTextLayer(last));
  ASSERT_GE(a.left, 0);
  ASSERT_GE(b.left, 0);
  ASSERT_GE(c.left, 0);
  const float before = windowX(letter, b.left) - windowX(first, a.right);
  const float after = windowX(last, c.left) - windowX(letter, b.right);

  // Within two layer pixels of the word set in one piece: no wide gap, no overlap.
  const float tolerance = 2 * perPixel;
  EXPECT_NEAR(before, wantBefore, tolerance) << "between \"" << first.text << "\" and \"" << letter.text << "\"";
  EXPECT_NEAR(after, wantAfter, tolerance) << "between \"" << letter.text << "\" and \"" << last.text << "\"";
  // One baseline: "r", "v" and "x" all stand on it (the round "o" and "e" dip a pixel under it).
  EXPECT_NEAR(windowY(letter, b.bottom), windowY(first, a.bottom), tolerance);
  EXPECT_NEAR(windowY(letter, b.bottom), windowY(last, c.bottom), tolerance);
  // The letter's ink stands in the middle of its box, so its turn keeps it in place.
  EXPECT_NEAR((b.left + b.right) / 2.0, rasterizeTextLayer(letter).width / 2.0, 2);
}

// The window at its normal size and on a dense screen at twice that size.
INSTANTIATE_TEST_SUITE_P(WindowScales, LogoSpacing, ::testing::Values(1.0f, 2.0f));

}  // namespace
}  // namespace korvex::render
