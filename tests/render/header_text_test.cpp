// The header's text layers as the window shows them: the three layers of the product name read as
// one word with the font's own letter spacing and one baseline, at the window's normal size and at
// twice that size; the debug panel shows each line of its text, inside the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/layout.h"
#include "pixels.h"
#include "render/text_raster.h"
#include "scene/runtime.h"
#include "scene/transform.h"
#include "session/messages.h"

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

// The window at its normal size and at the desktop scales up to twice that size.
INSTANTIATE_TEST_SUITE_P(WindowScales, LogoSpacing, ::testing::Values(1.0f, 1.25f, 1.5f, 1.75f, 2.0f));

// The lines of a text picture, top to bottom, as runs of pixel rows [top, bottom) holding much ink:
// a row counts when it holds at least a quarter of the busiest row's ink, so the odd bracket or
// descender reaching between two lines does not join them. `rows` gives the outermost inked rows.
struct Band {
  int top, bottom;
};

std::vector<Band> inkBands(const scene::Bitmap& b, Band* rows = nullptr) {
  std::vector<int> ink(static_cast<std::size_t>(b.height));
  int busiest = 0;
  for (int y = 0; y < b.height; ++y) {
    ink[static_cast<std::size_t>(y)] = testing::countIf(b, {0, y, b.width, y + 1}, testing::visible);
    busiest = std::max(busiest, ink[static_cast<std::size_t>(y)]);
  }
  std::vector<Band> bands;
  bool inBand = false;
  for (int y = 0; y < b.height; ++y) {
    const int n = ink[static_cast<std::size_t>(y)];
    if (rows != nullptr && n > 0) {
      if (rows->top < 0) rows->top = y;
      rows->bottom = y + 1;
    }
    const bool line = busiest > 0 && n * 4 >= busiest;
    if (line && !inBand) bands.push_back({y, y + 1});
    if (line) bands.back().bottom = y + 1;
    inBand = line;
  }
  return bands;
}

// All the ink of a picture, in whole pixels' worth of coverage (the same wherever the glyphs fall).
double inkAmount(const scene::Bitmap& b) {
  double sum = 0;
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) sum += testing::px(b, x, y).a / 255.0;
  }
  return sum;
}

class DebugPanel : public ::testing::Test {
 protected:
  DebugPanel() : text(built(rt).scene.at("txtDebug")) {}
  static scene::Runtime& built(scene::Runtime& r) {
    app::buildLayout(r.scene);
    return r;
  }
  float windowY(std::string_view name, int row) const {
    const SceneObject& o = rt.scene.at(name);
    const float units = static_cast<float>(row) / o.look.resolution;
    return rt.windowPointOf(name, 0, -o.height / 2 + units).y;
  }

  scene::VirtualClock clock;
  scene::Runtime rt{clock};
  SceneObject& text;
};

// The summary line of a calculation with several atoms on: its TOP/HIST part follows a line break.
const std::string kSummary =
    "\xE2\x9D\xA4x2 \xE2\x9A\xA1OFF \xE2\x8F\xB3OFF \xE2\x98\x98WLlw \xE2\x98\x98(12)Wl\r\n"
    " TOP-2: [Comb $12]  [Mirror $-3]  HIST:  \xE2\x97\xAF" "17\xE2\x9C\x85" "12^W";

TEST_F(DebugPanel, TheSummarysSecondPartStandsOnItsOwnLineInsideTheWindow) {
  text.text = kSummary;
  const scene::Bitmap b = rasterizeTextLayer(text);
  Band rows{-1, -1};
  const std::vector<Band> bands = inkBands(b, &rows);
  ASSERT_EQ(bands.size(), 2u) << "one band of ink per line";
  EXPECT_GT(bands[1].top, bands[0].bottom);
  // No ink touches the layer's edges; all of it stands on the black band, below the window's top
  // edge.
  EXPECT_GT(rows.top, 0);
  EXPECT_LT(rows.bottom, b.height);
  const SceneObject& band = rt.scene.at("plnDebug");
  const float bandTop = rt.windowPointOf("plnDebug", 0, -band.height / 2).y;
  const float bandBottom = rt.windowPointOf("plnDebug", 0, band.height / 2).y;
  EXPECT_GE(windowY("txtDebug", rows.top), std::max(0.0f, bandTop)) << "the first line is not cut off";
  EXPECT_LE(windowY("txtDebug", rows.bottom), bandBottom);
  // The second line starts at the left again, after its one leading space.
  int secondLeft = b.width;
  for (int x = 0; x < b.width && secondLeft == b.width; ++x) {
    if (testing::countIf(b, {x, bands[1].top, x + 1, bands[1].bottom}, testing::visible) > 0) secondLeft = x;
  }
  EXPECT_LT(secondLeft, 12);
}

TEST_F(DebugPanel, ALineWiderThanTheLayerGoesOnBelowAndLosesNothing) {
  std::string history;
  for (int spin = 0; spin < 12; ++spin) history += " \xE2\x97\xAF" + std::to_string(spin + 20) + "\xE2\x9D\x8C\xE2\x9E\xA9";
  text.text = " TOP-3: [Comb $0]  [Mirror $0]  [S-Hot $0]  HIST: " + history;
  const scene::Bitmap narrow = rasterizeTextLayer(text);
  text.width *= 4;
  const scene::Bitmap wide = rasterizeTextLayer(text);
  EXPECT_EQ(inkBands(wide).size(), 1u);
  EXPECT_GE(inkBands(narrow).size(), 2u);
  EXPECT_NEAR(inkAmount(narrow), inkAmount(wide), inkAmount(wide) * 0.02) << "all of the line is shown";
}

// The message line as the window shows it: each text the program writes there, on one line or
// wrapped onto a second, is shown whole, right of the clicker's banner (which stands in front of
// it) and inside the window.
class MessageLine : public ::testing::TestWithParam<std::string> {
 protected:
  MessageLine() : line(built(rt).scene.at("txtModuler")) {}
  static scene::Runtime& built(scene::Runtime& r) {
    app::buildLayout(r.scene);
    return r;
  }
  scene::Vec2 windowPoint(int column, int row) const {
    return rt.windowPointOf(line.name(), -line.width / 2 + static_cast<float>(column) / line.look.resolution,
                            -line.height / 2 + static_cast<float>(row) / line.look.resolution);
  }

  scene::VirtualClock clock;
  scene::Runtime rt{clock};
  SceneObject& line;
};

TEST_P(MessageLine, IsShownWholeBetweenTheBannerAndTheWindowsRightEdge) {
  line.text = GetParam();
  const scene::Bitmap b = rasterizeTextLayer(line);
  Band rows{-1, -1};
  const std::vector<Band> lines = inkBands(b, &rows);
  ASSERT_FALSE(lines.empty());
  EXPECT_LE(lines.size(), 2u);
  // The same text on a layer far larger than it needs: the message line must lose none of its ink.
  SceneObject roomy(scene::ObjectKind::TextLayer, "roomy", nullptr);
  roomy.width = line.width * 4;
  roomy.height = line.height * 4;
  roomy.look = line.look;
  roomy.text = line.text;
  const scene::Bitmap all = rasterizeTextLayer(roomy);
  EXPECT_NEAR(inkAmount(b), inkAmount(all), inkAmount(all) * 0.02) << "nothing is cut off";
  EXPECT_LT(rows.bottom, b.height) << "the last line's descenders are inside the layer";

  const InkColumns ink = inkColumns(b);
  const SceneObject& banner = rt.scene.at("KXP_logo");
  const float bannerRight = rt.windowPointOf("KXP_logo", banner.width / 2, 0).x;
  const scene::Vec2 topLeft = windowPoint(ink.left, rows.top);
  const scene::Vec2 bottomRight = windowPoint(ink.right, rows.bottom);
  EXPECT_GE(topLeft.x, bannerRight) << "the first letters stand clear of the banner";
  EXPECT_LE(bottomRight.x, rt.camera.viewportWidth) << "the last letters are inside the window";
  EXPECT_GE(topLeft.y, 0);
  // Above the tab buttons.
  const SceneObject& tab = rt.scene.at("btnSpins");
  EXPECT_LE(bottomRight.y, rt.windowPointOf("btnSpins", 0, -tab.height / 2).y);
}

// Both the message line and the mascot have see-through pixels, and the window draws such objects
// from the farthest to the nearest (planFrame): the nearer one is drawn over the other.
TEST_P(MessageLine, IsDrawnOverTheMascotWhereverItDrifts) {
  line.text = GetParam();
  const auto eyeDepth = [&](std::string_view name) {
    return -scene::transformPoint(rt.camera.view() * scene::worldMatrix(rt.scene.at(name)), {0, 0, 0}).z;
  };
  // The mascot's whole wandering range (Timer_bot_flyTimer) about each view's centre.
  for (const float centre : {-7.5f, -3.7f, 2.2f, 4.7f}) {
    for (const float dx : {0.0f, 8 / 3.0f}) {
      for (const float y : {-5.2f, -4.7f}) {
        rt.scene.set("imgBot", "Position.X", centre + dx);
        rt.scene.set("imgBot", "Position.Y", y);
        EXPECT_LT(eyeDepth("txtModuler"), eyeDepth("imgBot")) << "the mascot at " << centre + dx << ", " << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryMessage, MessageLine,
    ::testing::Values(std::string(session::kTagline), session::downloadMessage(),
                      session::notConnectMessage(), std::string(session::kCheckConnection),
                      std::string(session::kNoMouse), std::string(session::kNewGame),
                      std::string(session::kExpertReview),
                      session::adviceMessage(998, true, 12345, "\xE2\x9D\xA4\xEF\xB8\x8F"),  // "❤️"
                      session::adviceMessage(998, false, 0, "\xE2\x98\xA0 "),                // "☠ "
                      std::string(session::kReadingOn), std::string(session::kReadingNeedsCalibration),
                      std::string(session::kReadingLearn),
                      session::readingOffMessage("the copy came back all black"),
                      session::readingOffMessage("cannot open the X display :0"),
                      session::readingOffMessage("the X server refused the copy: BadMatch"),
                      session::resultBoxRefusedMessage("is too large"),
                      session::resultBoxRefusedMessage("overlaps Korvex's own window")));

}  // namespace
}  // namespace korvex::render
