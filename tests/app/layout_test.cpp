/*
 * Builds the program's scene with buildLayout and checks it as it stands at start, without
 * creating the form. Most tests look objects up by name and compare their place, size, material,
 * parent and visibility with tables of expected values. Others check textures, colours and the
 * image list. The last ones project an object's centre to a window point and hit-test it, which
 * ties the poses of the panels to what a user can click. Each test gets a scene of its own, so one
 * that moves panels does not affect the others.
 */
#include "app/layout.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "scene/runtime.h"

namespace korvex::app {
namespace {

using scene::SceneObject;

class Layout : public ::testing::Test {
 protected:
  // The body runs after all members are built, so the scene is there although rt is declared
  // further down.
  Layout() { buildLayout(rt.scene); }

  // For names that must exist. Tests that want to check for a missing object use find, which can
  // give null.
  const SceneObject& object(std::string_view name) const { return rt.scene.at(name); }
  // Projects the object's centre to the window and asks what takes a click there. The answer
  // differs from the name when something lies in front, and is empty when nothing is hit.
  std::string hitAtCentreOf(std::string_view name) const {
    const scene::Vec2 p = rt.windowPointOf(name);
    return rt.hitTest(p.x, p.y);
  }
  // Whether the object is the dashboard panel or lies on it.
  bool isOnDashboard(std::string_view name) const {
    // An unknown name, such as the empty result of a miss, makes find return null, so the loop
    // does not run and the answer is false.
    for (const SceneObject* o = rt.scene.find(name); o != nullptr; o = o->parent()) {
      if (o->name() == "tableAtoms") return true;
    }
    return false;
  }
  // Places a panel at once, with no animation, so a test can look at another view without running
  // the form.
  void setPose(std::string_view panel, float y, float z, float rotationX) {
    rt.scene.set(panel, "Position.Y", y);
    rt.scene.set(panel, "Position.Z", z);
    rt.scene.set(panel, "RotationAngle.X", rotationX);
  }

  // Must stay above rt, which takes the clock when it is built.
  scene::VirtualClock clock;
  scene::Runtime rt{clock};
};

TEST_F(Layout, EveryNumberCellLiesOnTheRouletteTableWithItsOwnMaterial) {
  for (int n = 0; n <= 36; ++n) {
    SCOPED_TRACE(n);
    const SceneObject* cell = rt.scene.find("pln" + std::to_string(n));
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->parent(), nullptr);
    EXPECT_EQ(cell->parent()->name(), "tableRoulette");
    EXPECT_EQ(cell->material, "mat" + std::to_string(n));
    EXPECT_EQ(cell->rotationAngle.x, 340.0f);
  }
}

TEST_F(Layout, NumberCellsFollowTheirColumnAndRowWithTheArtsExceptions) {
  struct Case {
    int number;
    float x, y, z;
  };
  // Numbers run up the columns in threes: the column is (n - 1) / 3 and the row (n - 1) % 3, both
  // from 0. For 17 that gives column 5 and row 1, the middle one, so x is -0.38 + 5 * 0.076 = 0. A
  // smaller y lies higher, which is why "nudged up" means a slightly lower value.
  const std::vector<Case> cases{
      {1, -0.38f, 0.323f, -0.05f},      // column 1, bottom row
      {2, -0.38f, -0.002f, -0.05f},     // middle row
      {3, -0.38f, -0.328f, -0.05f},     // top row
      {6, -0.305f, -0.33f, -0.05f},     // top row, nudged up
      {8, -0.23f, -0.009f, -0.05f},     // middle row, nudged up
      {15, -0.0775f, -0.33f, -0.045f},  // nudged up and back
      {17, 0.0f, -0.002f, -0.05f},     {20, 0.0755f, -0.009f, -0.05f}, {24, 0.1515f, -0.33f, -0.045f},
      {26, 0.229f, -0.009f, -0.05f},   {31, 0.3815f, 0.323f, -0.05f},  {34, 0.457f, 0.323f, -0.05f},
      {36, 0.457f, -0.328f, -0.05f},
  };
  for (const Case& c : cases) {
    const SceneObject& cell = object("pln" + std::to_string(c.number));
    SCOPED_TRACE(cell.name());
    EXPECT_FLOAT_EQ(cell.position.x, c.x);
    EXPECT_FLOAT_EQ(cell.position.y, c.y);
    EXPECT_FLOAT_EQ(cell.position.z, c.z);
    EXPECT_FLOAT_EQ(cell.width, 2.2897f);
    EXPECT_FLOAT_EQ(cell.height, 1.2515f);
    EXPECT_FLOAT_EQ(cell.scale.x, 0.03f);
    EXPECT_FLOAT_EQ(cell.scale.y, 0.24f);
  }
}

TEST_F(Layout, TheZeroCellIsTallAndTurnedHalfADegree) {
  const SceneObject& zero = object("pln0");
  EXPECT_FLOAT_EQ(zero.position.x, -0.455f);
  EXPECT_FLOAT_EQ(zero.position.y, -0.0099f);
  EXPECT_FLOAT_EQ(zero.position.z, -0.1f);
  EXPECT_FLOAT_EQ(zero.scale.y, 0.69f);
  EXPECT_FLOAT_EQ(zero.height, 1.448f);
  // 359.5 is half a degree backwards, written as a positive angle.
  EXPECT_FLOAT_EQ(zero.rotationAngle.z, 359.5f);
}

TEST_F(Layout, AtStartOnlyTheDashboardsButtonsShowAndTheDebugOverlayIsHidden) {
  struct Case {
    const char* name;
    bool visible;
  };
  const std::vector<Case> cases{
      {"btnRight", true}, {"btnLeft", false},  {"btnNext", false},  {"btnDel", false},
      {"btnAdd", false},  {"plnDebug", false}, {"txtDebug", false}, {"tableAtoms", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(object(c.name).visible, c.visible);
  }
}

TEST_F(Layout, TabButtonsStartInactiveExceptAtomsWhichKeepsItsOwnTilt) {
  struct Case {
    const char* name;
    float scaleX, scaleY, rotationX;
  };
  const std::vector<Case> cases{
      {"btnSpins", 4.05f, 1.52f, 340},
      {"btnBets", 4.25f, 1.82f, 340},
      {"btnBankroll", 4.05f, 1.52f, 340},
      {"btnAtoms", 4.65f, 1.744f, 4.29f},  // active at start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SceneObject& b = object(c.name);
    EXPECT_FLOAT_EQ(b.scale.x, c.scaleX);
    EXPECT_FLOAT_EQ(b.scale.y, c.scaleY);
    EXPECT_FLOAT_EQ(b.rotationAngle.x, c.rotationX);
  }
}

TEST_F(Layout, TilesStartOnForTheTenAtomsAndLockedForTheRest) {
  struct Case {
    int tile;
    const char* frame;
    const char* face;
  };
  const std::vector<Case> cases{
      {1, "matModON", "matMod1"},
      {10, "matModON", "matMod10"},
      {11, "matModOFF", "matModLock"},
      {12, "matModOFF", "matModLock"},
  };
  for (const Case& c : cases) {
    const std::string frame = "plnMod" + std::to_string(c.tile);
    SCOPED_TRACE(frame);
    EXPECT_EQ(object(frame).material, c.frame);
    // Compares addresses, so the parent must be that very object. The face hangs on its frame and
    // the frame on the dashboard, so both move with the panel.
    EXPECT_EQ(object(frame).parent(), &object("tableAtoms"));
    EXPECT_EQ(object(frame + "title").material, c.face);
    EXPECT_EQ(object(frame + "title").parent(), &object(frame));
  }
}

TEST_F(Layout, EveryMaterialAnObjectNamesExists) {
  int named = 0;
  for (const auto& o : rt.scene.objects()) {
    // Objects without a material are skipped, so the count below is needed to show that the loop
    // checked something.
    if (o->material.empty()) continue;
    ++named;
    EXPECT_TRUE(rt.scene.materialKind(o->material).has_value()) << o->name() << " names " << o->material;
  }
  // The cells 0 to 36 are 37 objects, so passing takes at least one more that names a material.
  EXPECT_GT(named, 37);  // at least the number cells and the panels carry materials
}

TEST_F(Layout, TexturesHaveTheirPixelSizesAndColoursTheirValues) {
  struct Case {
    const char* name;
    int width, height;
  };
  const std::vector<Case> textures{
      {"matTableRoulette", 1102, 383},
      {"mat0", 76, 369},
      {"mat36", 75, 113},
      {"matMod10", 94, 94},
      {"matBtnBets", 162, 67},
      {"matVoda", 800, 232},
      {"matOCRplane", 314, 445},
      {"matNowClick", 85, 80},
  };
  for (const Case& c : textures) {
    SCOPED_TRACE(c.name);
    const scene::Bitmap& b = rt.scene.texture(c.name).bitmap;
    EXPECT_EQ(b.width, c.width);
    EXPECT_EQ(b.height, c.height);
  }
  EXPECT_EQ(rt.scene.color("matZerro").argb, 0xFF7FFF00u);
  EXPECT_EQ(rt.scene.color("matRed").argb, 0xFFDC143Cu);
  EXPECT_EQ(rt.scene.color("matBlack").argb, 0xFFFFD700u);  // black numbers show in gold
}

TEST_F(Layout, TheClickerImageListHoldsSixItemsInIndexOrder) {
  const scene::ImageList& list = rt.scene.imageList("imgOCR");
  // The order is part of the check, because the items are reached by index.
  const std::vector<std::string> names{"ItemProfit",    "ItemKX",        "ItemAutoRoulette",
                                       "ItemLightning", "ItemImmersive", "ItemVIP"};
  // Stops the test on a wrong count, as the loop indexes the list by the positions of names.
  ASSERT_EQ(list.items.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(list.items[i].name, names[i]);
    // A casino item: banner plus 18 prompt pictures; the product's item: banner and click cursor.
    EXPECT_EQ(list.items[i].bitmaps.size(), names[i] == "ItemKX" ? 2u : 19u);
  }
}

TEST_F(Layout, AtStartClicksReachTheDashboardAndTheTabButtons) {
  EXPECT_EQ(hitAtCentreOf("plnMod3title"), "plnMod3title");
  for (const char* tab : {"btnSpins", "btnBets", "btnBankroll", "btnAtoms"}) {
    EXPECT_EQ(hitAtCentreOf(tab), tab);
  }
}

// The hidden spins table lies tilted back under the dashboard: the centres of its middle and bottom
// rows fall below the window, and its top row shows only behind the dashboard, which takes the click.
TEST_F(Layout, AtStartTheTiltedSpinsTableOffersNoCellCentreToClick) {
  for (const char* cell : {"pln17", "pln2", "pln34"}) {
    SCOPED_TRACE(cell);
    const scene::Vec2 p = rt.windowPointOf(cell);
    // windowPointOf gives a point even when it falls outside the window, so a cell can have a
    // centre that cannot be clicked.
    EXPECT_GT(p.y, rt.camera.viewportHeight);
    EXPECT_EQ(rt.hitTest(p.x, p.y), "") << "beyond the client area nothing takes a click";
  }
  for (const char* cell : {"pln3", "pln18", "pln36"}) {
    SCOPED_TRACE(cell);
    const scene::Vec2 p = rt.windowPointOf(cell);
    ASSERT_LT(p.y, rt.camera.viewportHeight);
    // The click may land on the panel itself or on something lying on it, so the parents are
    // searched instead of comparing one name.
    EXPECT_TRUE(isOnDashboard(rt.hitTest(p.x, p.y)));
  }
}

TEST_F(Layout, OnceTheSpinsViewIsShownItsCellsTakeClicks) {
  // Both panels are moved: the spins table comes up to face the user and the dashboard, which took
  // the clicks in the test before, goes out of the way.
  setPose("tableRoulette", 4.3f, -0.5f, 340);
  setPose("tableAtoms", 10, -2.5f, 280);
  for (const char* cell : {"pln0", "pln17", "pln36"}) {
    EXPECT_EQ(hitAtCentreOf(cell), cell);
  }
}

}  // namespace
}  // namespace korvex::app
