// The art: every texture of the layout painted at its size, the cells cut from the table where the
// cell planes lie, the pictures' defining colours, and every bitmap the scene refers to.
#include "render/art.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/layout.h"
#include "pixels.h"

namespace korvex::render {
namespace {

using testing::countIf;
using testing::px;
using testing::Region;
using testing::visible;

class Art : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scene_ = std::make_unique<scene::Scene>();
    app::buildLayout(*scene_);
    paintArt(*scene_);
  }
  static void TearDownTestSuite() { scene_.reset(); }
  static const scene::Bitmap& tex(const std::string& name) { return scene_->texture(name).bitmap; }
  static std::unique_ptr<scene::Scene> scene_;
};
std::unique_ptr<scene::Scene> Art::scene_;

struct Size {
  std::string name;
  int width, height;
};

// Every texture material of the window with its pixel size.
std::vector<Size> allTextures() {
  std::vector<Size> list = {
      {"matTableRoulette", 1102, 383}, {"mat0", 76, 369},          {"matPrognoz", 771, 268},
      {"matBankroll", 771, 268},       {"matAtomDashboard", 771, 268}, {"matBlackDebug", 163, 163},
      {"matBtnSpins", 162, 61},        {"matBtnBets", 162, 67},    {"matBtnBankroll", 162, 61},
      {"matBtnAtoms", 162, 61},        {"matBtnNext", 90, 90},     {"matBtnDel", 90, 90},
      {"matBtnAdd", 90, 90},           {"matLeft", 90, 90},        {"matRight", 90, 90},
      {"matSW2_1", 90, 90},            {"matSW4_1", 90, 90},       {"matSW10_1", 90, 90},
      {"matSW2_2", 90, 90},            {"matSW4_2", 90, 90},       {"matSW10_2", 90, 90},
      {"matAnger_1", 90, 90},          {"matAnger_2", 90, 90},     {"matModON", 163, 163},
      {"matModOFF", 163, 163},         {"matSleep", 163, 163},     {"matAmn1", 163, 163},
      {"matModLock", 94, 94},          {"matExpOff", 90, 90},      {"matExpOn", 90, 90},
      {"matBugsOff", 90, 90},          {"matBugsOn", 90, 90},      {"matReadOff", 90, 90},
      {"matReadOn", 90, 90},      {"matLookOff", 90, 90},
      {"matLookOn", 90, 90},      {"matVoda", 800, 232},
      {"matOCRplane", 314, 445},       {"matNowClick", 85, 80},    {"matClick", 100, 100},
  };
  for (int n = 1; n <= 36; ++n) list.push_back({"mat" + std::to_string(n), 75, 113});
  for (int n = 1; n <= 10; ++n) list.push_back({"matMod" + std::to_string(n), 94, 94});
  return list;
}

TEST_F(Art, EveryTextureIsPaintedAtItsSize) {
  for (const Size& s : allTextures()) {
    SCOPED_TRACE(s.name);
    const scene::Bitmap& b = tex(s.name);
    EXPECT_EQ(b.width, s.width);
    EXPECT_EQ(b.height, s.height);
    // Something is drawn, and something opaque.
    EXPECT_GT(countIf(b, testing::whole(b), testing::opaque), b.width * b.height / 20);
    EXPECT_GT(scene_->texture(s.name).generation, 0u);
  }
  const scene::Bitmap& graph = tex("matNullPNG");
  EXPECT_EQ(graph.width, 572);
  EXPECT_EQ(countIf(graph, testing::whole(graph), visible), 0);  // the graph layer stays transparent
}

TEST_F(Art, SolidFramesHaveTheirColours) {
  struct Case {
    const char* name;
    std::uint32_t argb;
  };
  for (const Case& c : {Case{"matModON", 0xFF41E421}, Case{"matModOFF", 0xFFAB0A0A}, Case{"matSleep", 0xFF78A270},
                        Case{"matBlackDebug", 0xFF000000}, Case{"matAtomDashboard", 0xFF000000}}) {
    SCOPED_TRACE(c.name);
    const scene::Bitmap& b = tex(c.name);
    EXPECT_TRUE(std::all_of(b.pixels.begin(), b.pixels.end(), [&](std::uint32_t v) { return v == c.argb; }));
  }
  // The has-bets frame: green with a yellow mark at x 17..51, y 0..32.
  const scene::Bitmap& amn = tex("matAmn1");
  EXPECT_EQ(amn.pixels[static_cast<std::size_t>(10 * amn.width + 30)], 0xFFE6D905u);
  EXPECT_EQ(amn.pixels[static_cast<std::size_t>(32 * amn.width + 51)], 0xFFE6D905u);
  EXPECT_EQ(amn.pixels[static_cast<std::size_t>(10 * amn.width + 16)], 0xFF41E421u);
  EXPECT_EQ(amn.pixels[static_cast<std::size_t>(33 * amn.width + 30)], 0xFF41E421u);
  EXPECT_EQ(amn.pixels[static_cast<std::size_t>(100 * amn.width + 100)], 0xFF41E421u);
}

// Where the plane of a cell lies on the table picture, from the layout: a cell's position is a
// fraction of the panel, its size the plane's width × height × scale of it.
Region cellRegion(const scene::SceneObject& cell, const scene::Bitmap& table) {
  const double tw = table.width;
  const double th = table.height;
  const double cx = (0.5 + cell.position.x) * tw;
  const double cy = (0.5 + cell.position.y) * th;
  const double w = cell.width * cell.scale.x * tw;
  const double h = cell.height * cell.scale.y * th;
  return {static_cast<int>(std::lround(cx - w / 2)), static_cast<int>(std::lround(cy - h / 2)),
          static_cast<int>(std::lround(cx + w / 2)), static_cast<int>(std::lround(cy + h / 2))};
}

// The table's green: green well above red and blue.
bool felt(testing::Px p) { return p.a == 255 && p.g > 90 && p.g > p.r + 50 && p.g > p.b + 40; }

bool isRedNumber(int n) {
  static const std::set<int> red = {1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36};
  return red.count(n) > 0;
}

TEST_F(Art, EachCellIsThePieceOfTheTableUnderItsPlane) {
  // A cell's picture, stretched over its plane, shows what the table shows there: sample a grid of
  // points and compare each with the table pixel under it.
  const scene::Bitmap& table = tex("matTableRoulette");
  for (int n = 0; n <= 36; ++n) {
    SCOPED_TRACE(n);
    const scene::Bitmap& cell = tex("mat" + std::to_string(n));
    const Region r = cellRegion(scene_->at("pln" + std::to_string(n)), table);
    int samples = 0;
    int alike = 0;
    for (int v = 1; v < 20; ++v) {
      for (int u = 1; u < 10; ++u) {
        const int cx = u * cell.width / 10;
        const int cy = v * cell.height / 20;
        const int tx = r.left + u * (r.right - r.left) / 10;
        const int ty = r.top + v * (r.bottom - r.top) / 20;
        if (tx < 0 || ty < 0 || tx >= table.width || ty >= table.height) continue;
        const testing::Px a = px(cell, cx, cy);
        const testing::Px b = px(table, tx, ty);
        ++samples;
        alike += std::abs(a.r - b.r) < 70 && std::abs(a.g - b.g) < 70 && std::abs(a.b - b.b) < 70 ? 1 : 0;
      }
    }
    ASSERT_GT(samples, 150);
    EXPECT_GT(alike, samples * 9 / 10);
  }
  // A cell of a wrong number would not match: 17's picture is not what lies under 20.
  const scene::Bitmap& c17 = tex("mat17");
  const Region r20 = cellRegion(scene_->at("pln20"), table);
  int differ = 0;
  for (int v = 1; v < 20; ++v) {
    for (int u = 1; u < 10; ++u) {
      const testing::Px a = px(c17, u * c17.width / 10, v * c17.height / 20);
      const testing::Px b = px(table, r20.left + u * (r20.right - r20.left) / 10, r20.top + v * (r20.bottom - r20.top) / 20);
      differ += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 150 ? 1 : 0;
    }
  }
  EXPECT_GT(differ, 5);
}

TEST_F(Art, NumbersSitOnEllipsesOfTheirWheelColour) {
  for (int n = 1; n <= 36; ++n) {
    SCOPED_TRACE(n);
    const scene::Bitmap& cell = tex("mat" + std::to_string(n));
    const Region middle{10, 15, cell.width - 10, cell.height - 15};
    const int redInk = countIf(cell, middle, testing::red);
    const int darkInk = countIf(cell, middle, testing::dark);
    if (isRedNumber(n)) {
      EXPECT_GT(redInk, 800);
      EXPECT_LT(darkInk, 100);
    } else {
      EXPECT_GT(darkInk, 800);
      EXPECT_LT(redInk, 100);
    }
    EXPECT_GT(countIf(cell, middle, testing::white), 40);  // the number
    // Felt round the ellipse.
    EXPECT_GT(countIf(cell, testing::whole(cell), felt), 300);
  }
}

TEST_F(Art, NumbersAreTurnedToReadUpwards) {
  // A two-digit number written upwards is taller than wide.
  for (int n : {10, 23, 36}) {
    const scene::Bitmap& cell = tex("mat" + std::to_string(n));
    int left = cell.width, right = -1, top = cell.height, bottom = -1;
    for (int y = 12; y < cell.height - 12; ++y) {
      for (int x = 12; x < cell.width - 12; ++x) {
        if (!testing::white(px(cell, x, y))) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    ASSERT_GE(right, 0) << n;
    EXPECT_GT(bottom - top, (right - left) * 3 / 2) << n;
  }
}

TEST_F(Art, TheTableIsGreenFeltWithWhiteLines) {
  const scene::Bitmap& t = tex("matTableRoulette");
  EXPECT_GT(countIf(t, testing::whole(t), felt), t.width * t.height / 4);
  EXPECT_GT(countIf(t, testing::whole(t), testing::white), 3000);
  // The zero cell carries its white 0 on green, no red or black ellipse.
  const scene::Bitmap& zero = tex("mat0");
  EXPECT_GT(countIf(zero, testing::whole(zero), testing::white), 40);
  EXPECT_EQ(countIf(zero, {8, 40, zero.width - 8, zero.height - 40}, testing::red), 0);
}

TEST_F(Art, TabButtonsCarryTheirWordsInDarkBlue) {
  auto wordInk = [](testing::Px p) { return p.a > 200 && p.b > 60 && p.r < 50 && p.g < 70; };
  for (const char* name : {"matBtnSpins", "matBtnBets", "matBtnBankroll", "matBtnAtoms"}) {
    const scene::Bitmap& b = tex(name);
    EXPECT_GT(countIf(b, {20, 10, b.width - 20, b.height - 10}, wordInk), 80) << name;
  }
}

TEST_F(Art, AtomFacesWriteTheirNamesInYellowOrWhite) {
  const std::set<int> whiteNames = {5, 7, 8, 9};  // Net, Math-2, Pre-clos, Signatur
  for (int n = 1; n <= 10; ++n) {
    SCOPED_TRACE(n);
    const scene::Bitmap& b = tex("matMod" + std::to_string(n));
    const Region nameRow{0, 72, b.width, b.height};
    if (whiteNames.count(n) > 0) {
      EXPECT_GT(countIf(b, nameRow, testing::white), 30);
      EXPECT_EQ(countIf(b, nameRow, testing::yellow), 0);
    } else {
      EXPECT_GT(countIf(b, nameRow, testing::yellow), 30);
    }
    EXPECT_GT(countIf(b, {0, 0, b.width, 70}, testing::red), 40);  // at least one red ball
  }
}

TEST_F(Art, SwitchesAreGreyWhenOffAndLimeWhenOn) {
  auto grey = [](testing::Px p) { return p.a > 200 && std::abs(p.r - p.g) < 12 && std::abs(p.g - p.b) < 12 && p.r > 110; };
  auto limeDisc = [](testing::Px p) { return p.a > 200 && p.g > 170 && p.r > 100 && p.b < 90; };
  for (const char* off : {"matSW2_1", "matSW4_1", "matSW10_1", "matAnger_1"}) {
    EXPECT_GT(countIf(tex(off), {20, 20, 70, 70}, grey), 500) << off;
  }
  for (const char* on : {"matSW2_2", "matSW4_2", "matSW10_2", "matAnger_2"}) {
    EXPECT_GT(countIf(tex(on), {20, 20, 70, 70}, limeDisc), 500) << on;
  }
}

TEST_F(Art, EveryBitmapTheSceneNamesIsInTheStore) {
  std::vector<std::string> ids;
  for (const scene::ImageListItem& item : scene_->imageList("imgOCR").items) {
    ids.insert(ids.end(), item.bitmaps.begin(), item.bitmaps.end());
  }
  for (const auto& o : scene_->objects()) {
    if (o->kind() == scene::ObjectKind::ImagePlane) ids.push_back(o->bitmap);
  }
  ASSERT_GT(ids.size(), 90u);
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    const auto it = scene_->images.find(id);
    ASSERT_NE(it, scene_->images.end());
    const scene::Bitmap& b = it->second.bitmap;
    EXPECT_GT(countIf(b, testing::whole(b), visible), b.width * b.height / 10);
    EXPECT_GT(it->second.generation, 0u);
  }
}

TEST_F(Art, ClickerPicturesHaveTheirSizesAndMarks) {
  for (const std::string_view badgeId : std::initializer_list<std::string_view>{"ItemProfit:0", "ItemAutoRoulette:0", "ItemLightning:0", "ItemImmersive:0",
                                         "ItemVIP:0", "ItemKX:0", app::kLogoStartPicture}) {
    SCOPED_TRACE(badgeId);
    const scene::Bitmap& badge = scene_->images.at(std::string(badgeId)).bitmap;
    EXPECT_EQ(badge.width, 344);
    EXPECT_EQ(badge.height, 160);
    // The black AUTO CLICKER band at the bottom with white words on it.
    const Region band{0, 135, 344, 160};
    EXPECT_GT(countIf(badge, band, testing::dark), 344 * 25 / 2);
    EXPECT_GT(countIf(badge, band, testing::white), 100);
  }
  for (const char* item : {"ItemProfit", "ItemAutoRoulette", "ItemLightning", "ItemImmersive", "ItemVIP"}) {
    for (int i = 1; i <= 18; ++i) {
      SCOPED_TRACE(std::string(item) + ":" + std::to_string(i));
      const scene::Bitmap& b = scene_->images.at(std::string(item) + ":" + std::to_string(i)).bitmap;
      EXPECT_GE(b.width, 30);
      EXPECT_LE(b.width, 100);
      // The ten grid points: a close-up with a red dot in the middle.
      if (i <= 10) {
        EXPECT_TRUE(testing::red(px(b, b.width / 2, b.height / 2)));
      }
    }
  }
  const scene::Bitmap& cursor = scene_->images.at("ItemKX:1").bitmap;
  EXPECT_EQ(cursor.width, 100);
  EXPECT_EQ(cursor.height, 100);
  EXPECT_FALSE(visible(px(cursor, 2, 2)));  // transparent ground
  const scene::Bitmap& bot = scene_->images.at("imgBot").bitmap;
  EXPECT_EQ(bot.width, 130);
  EXPECT_EQ(bot.height, 136);
  EXPECT_GT(countIf(bot, testing::whole(bot), testing::white), 1000);  // a white robot
  EXPECT_FALSE(visible(px(bot, 1, 1)));
}

// The logo's start picture is the scene's own (a wheel, stacks of chips, the yellow square tag),
// not the switched-off badge with its START button that the clicker shows after switch-off.
TEST_F(Art, TheLogoStartsWithAWheelChipsAndAYellowTagNotTheSwitchedOffBadge) {
  const scene::Bitmap& start = scene_->images.at(std::string(app::kLogoStartPicture)).bitmap;
  const scene::Bitmap& off = scene_->images.at("ItemKX:0").bitmap;
  ASSERT_NE(start, off);
  const Region above{0, 0, 344, 128};  // above the AUTO CLICKER band
  const auto wheelRed = [](testing::Px p) { return p.a > 200 && p.r > 150 && p.g < 60 && p.b < 60; };
  struct Case {
    const char* what;
    std::function<bool(testing::Px)> test;
    int inStart;  // at least this many pixels in the start picture
    int inOff;    // at most this many in the switched-off badge
  };
  const std::vector<Case> cases{
      {"yellow tag", testing::yellow, 60 * 60, 200},
      {"red pockets and chips", wheelRed, 1500, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_GE(countIf(start, above, c.test), c.inStart);
    EXPECT_LE(countIf(off, above, c.test), c.inOff);
  }
  // The tag is square: its yellow spans as many columns as rows.
  int left = 344, right = -1, top = 160, bottom = -1;
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 344; ++x) {
      if (!testing::yellow(px(start, x, y))) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  ASSERT_GE(right, 0);
  EXPECT_NEAR(right - left, bottom - top, 4);
}

TEST_F(Art, EveryWindowGetsTheSamePictures) {
  scene::Scene again;
  app::buildLayout(again);
  paintArt(again);
  paintArt(again);  // a second call does not pile drawings up
  for (const Size& s : allTextures()) EXPECT_EQ(again.texture(s.name).bitmap, tex(s.name)) << s.name;
  for (const auto& [id, image] : scene_->images) EXPECT_EQ(again.images.at(id).bitmap, image.bitmap) << id;
  EXPECT_GE(again.texture("matBtnBets").generation, 2u);
}

TEST_F(Art, ATextureOfAnotherSizeIsPaintedAtThatSize) {
  scene::Scene other;
  app::buildLayout(other);
  other.texture("matBtnBets").bitmap = scene::Bitmap(240, 100);
  paintArt(other);
  const scene::Bitmap& b = other.texture("matBtnBets").bitmap;
  ASSERT_EQ(b.width, 240);
  EXPECT_GT(countIf(b, testing::whole(b), testing::opaque), 240 * 100 / 2);
  EXPECT_EQ(other.texture("matBtnSpins").bitmap, tex("matBtnSpins"));
}

// The mean of each channel over each block of a cols × rows grid laid over the bitmap.
std::vector<double> blockMeans(const scene::Bitmap& b, int cols, int rows) {
  std::vector<double> means;
  for (int by = 0; by < rows; ++by) {
    for (int bx = 0; bx < cols; ++bx) {
      const Region r{bx * b.width / cols, by * b.height / rows, (bx + 1) * b.width / cols,
                     (by + 1) * b.height / rows};
      double sum[4] = {0, 0, 0, 0};
      int n = 0;
      for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
          const testing::Px p = px(b, x, y);
          sum[0] += p.a, sum[1] += p.r, sum[2] += p.g, sum[3] += p.b;
          ++n;
        }
      }
      for (double v : sum) means.push_back(n > 0 ? v / n : 0);
    }
  }
  return means;
}

// A large window's art is painted at a higher density: each picture has that many more pixels and
// shows the same thing, filling its whole bitmap (a painter that drew in pixels would leave the
// right and bottom of it empty).
TEST_F(Art, ADenserSceneGetsTheSamePicturesWithMorePixels) {
  scene::Scene dense;
  dense.artDensity = 1.5f;
  app::buildLayout(dense);
  paintArt(dense, /*keep=*/false);
  auto expectSamePicture = [](const scene::Bitmap& fine, const scene::Bitmap& base, const std::string& name) {
    EXPECT_EQ(fine.width, static_cast<int>(std::lround(base.width * 1.5))) << name;
    EXPECT_EQ(fine.height, static_cast<int>(std::lround(base.height * 1.5))) << name;
    EXPECT_FLOAT_EQ(fine.density, 1.5f) << name;
    const std::vector<double> a = blockMeans(fine, 6, 4);
    const std::vector<double> b = blockMeans(base, 6, 4);
    double worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    EXPECT_LT(worst, 20) << name << ": a block's mean colour differs by " << worst;
  };
  for (const Size& s : allTextures()) expectSamePicture(dense.texture(s.name).bitmap, tex(s.name), s.name);
  ASSERT_EQ(dense.images.size(), scene_->images.size());
  for (const auto& [id, image] : scene_->images)
    expectSamePicture(dense.images.at(id).bitmap, image.bitmap, id);
}

}  // namespace
}  // namespace korvex::render
