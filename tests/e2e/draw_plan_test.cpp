// The window's GL-free parts: what a frame draws and in which order, where an object lands in the
// framebuffer, when the scene counts as changed, how window points map to the client area, and
// how often frames may come.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "render/draw_plan.h"
#include "scene/hit_test.h"
#include "scene/transform.h"

namespace korvex::render {
namespace {

using namespace std::chrono_literals;
using scene::ObjectKind;
using scene::SceneObject;

// Opaque unless the object is a text or uses the material named "glass".
std::optional<bool> alphaByName(const SceneObject& o) {
  return o.kind() == ObjectKind::TextLayer || o.kind() == ObjectKind::Text3D || o.material == "glass";
}

class DrawPlan : public ::testing::Test {
 protected:
  DrawPlan() {
    scene.addColor("solid", 0xFF112233);
    scene.addColor("glass", 0x80FFFFFF);
    scene.addTexture("picture", 4, 4);
  }

  SceneObject& plane(const std::string& name, float z, const std::string& material = "solid") {
    SceneObject& o = scene.add(ObjectKind::Plane, name);
    o.position = {0, 0, z};
    o.rotationAngle.x = 340;
    o.width = 4;
    o.height = 2;
    if (!material.empty()) scene.setMaterial(name, material);
    return o;
  }

  std::vector<std::string> order() const {
    std::vector<std::string> names;
    for (const DrawItem& item : planFrame(scene, camera, alphaByName)) names.push_back(item.object->name());
    return names;
  }

  scene::Scene scene;
  scene::Camera camera;
};

TEST_F(DrawPlan, OpaqueObjectsComeFirstInCreationOrderThenSeeThroughOnesFromFarToNear) {
  plane("nearGlass", -3, "glass");
  plane("opaqueA", 0);
  plane("farGlass", 5, "glass");
  plane("opaqueB", -1);
  SceneObject& faded = plane("fadedMiddle", 1);
  faded.opacity = 0.5f;
  EXPECT_EQ(order(), (std::vector<std::string>{"opaqueA", "opaqueB", "farGlass", "fadedMiddle", "nearGlass"}));
}

TEST_F(DrawPlan, LeavesOutHiddenObjectsTheirChildrenAndObjectsWithNothingToShow) {
  SceneObject& parent = plane("parent", 0);
  scene.add(ObjectKind::Plane, "child", parent).material = "solid";
  plane("noMaterial", 0, "");
  scene.add(ObjectKind::TextLayer, "emptyText");
  scene.add(ObjectKind::ImagePlane, "unknownImage").bitmap = "nowhere";
  plane("transparentToo", 0).opacity = 0;
  EXPECT_EQ(order(), (std::vector<std::string>{"parent", "child"}));

  parent.visible = false;
  EXPECT_TRUE(order().empty());
}

TEST_F(DrawPlan, ChildOpacityIsMultipliedByItsAncestorsAndMakesItSeeThrough) {
  SceneObject& parent = plane("parent", 0);
  parent.opacity = 0.5f;
  SceneObject& child = scene.add(ObjectKind::Plane, "child", parent);
  child.material = "solid";
  child.opacity = 0.5f;
  const auto plan = planFrame(scene, camera, alphaByName);
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_FLOAT_EQ(plan[1].opacity, 0.25f);
  EXPECT_TRUE(plan[1].seeThrough);
}

TEST_F(DrawPlan, ModelMatrixStretchesTheUnitQuadToTheObjectsWidthAndHeight) {
  SceneObject& o = plane("wide", 2);
  o.scale = {2, 3, 1};
  const auto plan = planFrame(scene, camera, alphaByName);
  ASSERT_EQ(plan.size(), 1u);
  const scene::Vec3 corner = scene::transformPoint(plan[0].model, {0.5f, 0.5f, 0});
  const scene::Vec3 expected = scene::transformPoint(scene::worldMatrix(o), {2, 1, 0});
  EXPECT_NEAR(corner.x, expected.x, 1e-4);
  EXPECT_NEAR(corner.y, expected.y, 1e-4);
  EXPECT_NEAR(corner.z, expected.z, 1e-4);
}

TEST_F(DrawPlan, ScreenBoundsCoverTheProjectedCornersInGlOrientation) {
  plane("p", 0);
  const auto plan = planFrame(scene, camera, alphaByName);
  ASSERT_EQ(plan.size(), 1u);
  const scene::Mat4 mvp = camera.projection() * camera.view() * plan[0].model;
  const PixelRect r = screenBounds(mvp, 600, 400, 0);
  for (float x : {-2.0f, 2.0f}) {
    for (float y : {-1.0f, 1.0f}) {
      const scene::Vec2 w = scene::windowPointOf(scene, camera, "p", x, y);
      const float glY = 400 - w.y;  // window y runs down, GL's up
      EXPECT_GE(w.x, static_cast<float>(r.x0) - 0.01f);
      EXPECT_LE(w.x, static_cast<float>(r.x1) + 0.01f);
      EXPECT_GE(glY, static_cast<float>(r.y0) - 0.01f);
      EXPECT_LE(glY, static_cast<float>(r.y1) + 0.01f);
    }
  }
  // Tight: a 4-unit plane at the origin is about 96 of 600 pixels wide.
  EXPECT_GT(r.x1 - r.x0, 80);
  EXPECT_LT(r.x1 - r.x0, 110);
}

TEST_F(DrawPlan, ScreenBoundsAreEmptyOffScreenAndEverythingWhenReachingBehindTheCamera) {
  plane("offRight", 0).position.x = 100;
  plane("behind", 0).position.z = -30;  // the camera stands about 18.8 units before the origin
  plane("crossing", 0).scale = {1, 1, 1};
  scene.at("crossing").rotationAngle.x = 70;  // nearly along the view axis
  scene.at("crossing").height = 60;
  const scene::Mat4 vp = camera.projection() * camera.view();
  auto boundsOf = [&](const char* name) {
    const SceneObject& o = scene.at(name);
    return screenBounds(vp * scene::worldMatrix(o) * scene::scaling({o.width, o.height, 1}), 600, 400);
  };
  EXPECT_TRUE(boundsOf("offRight").empty());
  EXPECT_EQ(boundsOf("behind"), (PixelRect{0, 0, 600, 400}));
  EXPECT_EQ(boundsOf("crossing"), (PixelRect{0, 0, 600, 400}));
}

TEST(PixelRects, UniteIgnoresEmptyRectanglesAndIntersectsNeedsSharedPixels) {
  const PixelRect a{0, 0, 10, 10};
  const PixelRect b{10, 0, 20, 5};
  EXPECT_EQ(unite(a, PixelRect{}), a);
  EXPECT_EQ(unite(PixelRect{}, b), b);
  EXPECT_EQ(unite(a, b), (PixelRect{0, 0, 20, 10}));
  EXPECT_FALSE(a.intersects(b));  // touching edges share no pixel
  EXPECT_TRUE(a.intersects(PixelRect{9, 9, 11, 11}));
  EXPECT_EQ(unite(a, b).area(), 200);
}

TEST(Bitmaps, TransparencyIsAnyAlphaBelowFull) {
  scene::Bitmap b(2, 2);
  EXPECT_TRUE(hasTransparentPixels(b));  // a new bitmap is clear
  std::fill(b.pixels.begin(), b.pixels.end(), 0xFF102030u);
  EXPECT_FALSE(hasTransparentPixels(b));
  b.pixels[3] = 0xFE0F1F2Fu;
  EXPECT_TRUE(hasTransparentPixels(b));
}

class Fingerprint : public DrawPlan {
 protected:
  std::uint64_t print() const { return sceneFingerprint(scene, camera); }
};

TEST_F(Fingerprint, StaysTheSameWhileNothingChanges) {
  plane("p", 0);
  EXPECT_EQ(print(), print());
}

TEST_F(Fingerprint, ChangesWithEveryPropertyThatAltersThePicture) {
  SceneObject& p = plane("p", 0);
  SceneObject& t = scene.add(ObjectKind::TextLayer, "t");
  SceneObject& img = scene.add(ObjectKind::ImagePlane, "img");
  img.bitmap = "pic";
  scene.images["pic"].bitmap = scene::Bitmap(2, 2);

  std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"position", [&] { p.position.x += 0.01f; }},
      {"rotation", [&] { p.rotationAngle.y = 10; }},
      {"scale", [&] { p.scale.y = 2; }},
      {"width", [&] { p.width = 5; }},
      {"opacity", [&] { p.opacity = 0.9f; }},
      {"visibility", [&] { p.visible = false; }},
      {"depth writing", [&] { p.writesDepth = false; }},
      {"material", [&] { p.material = "picture"; }},
      {"texture drawn on", [&] { scene.texture("picture").markChanged(); }},
      {"colour material", [&] { scene.color("glass").argb = 0x80FF0000; }},
      {"text", [&] { t.text = "17"; }},
      {"text colour", [&] { t.look.color = 0xFFFF0000; }},
      {"text alignment", [&] { t.look.align = scene::TextAlign::Right; }},
      {"text set in the middle", [&] { t.look.middle = true; }},
      {"image replaced", [&] { img.bitmap = "other"; }},
      {"camera", [&] { camera.armRotationX = -21; }},
  };
  p.visible = true;
  for (auto& [what, change] : changes) {
    // Make the material and image changes visible first where they need it.
    if (std::string(what) == "texture drawn on") p.material = "picture";
    if (std::string(what) == "colour material") p.material = "glass";
    p.visible = true;
    const std::uint64_t before = print();
    change();
    EXPECT_NE(print(), before) << what;
  }
  img.bitmap = "pic";
  const std::uint64_t before = print();
  ++scene.images["pic"].generation;
  EXPECT_NE(print(), before) << "stored image redrawn";
}

TEST_F(Fingerprint, IgnoresPoseChangesOfAHiddenObject) {
  SceneObject& p = plane("p", 0);
  p.visible = false;
  const std::uint64_t before = print();
  p.position.x = 3;
  p.text = "unseen";
  EXPECT_EQ(print(), before);
}

TEST(ClientArea, WindowPointsScaleToTheCamerasClientArea) {
  const scene::Camera camera;  // 600 × 400
  const scene::Vec2 same = toClientArea(150, 100, 600, 400, camera);
  EXPECT_FLOAT_EQ(same.x, 150);
  EXPECT_FLOAT_EQ(same.y, 100);
  const scene::Vec2 doubled = toClientArea(300, 200, 1200, 800, camera);
  EXPECT_FLOAT_EQ(doubled.x, 150);
  EXPECT_FLOAT_EQ(doubled.y, 100);
  const scene::Vec2 oneAndHalf = toClientArea(899, 599, 900, 600, camera);
  EXPECT_NEAR(oneAndHalf.x, 599.33f, 0.01f);
  EXPECT_NEAR(oneAndHalf.y, 399.33f, 0.01f);
}

// A window of another shape than 3:2 shows the picture centred at the largest size that fits, with
// bars of background; clicks are read in that picture and clicks on the bars miss the client area.
TEST(ClientArea, AWindowOfAnotherShapeShowsThePictureCentredBetweenBars) {
  struct Case {
    int width, height;
    PixelRect picture;
  };
  const Case cases[] = {
      {600, 400, {0, 0, 600, 400}}, {700, 450, {12, 0, 687, 450}},  {1000, 500, {125, 0, 875, 500}},
      {480, 320, {0, 0, 480, 320}}, {600, 700, {0, 150, 600, 550}}, {1, 1, {0, 0, 1, 1}},
      {0, 400, {0, 0, 0, 400}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pictureRect(c.width, c.height, 1.5f), c.picture) << c.width << " x " << c.height;
  }
  const scene::Camera camera;  // 600 × 400
  // 1000 × 500: the picture is 750 × 500 from x 125; its centre is the client area's centre.
  const scene::Vec2 centre = toClientArea(500, 250, 1000, 500, camera);
  EXPECT_FLOAT_EQ(centre.x, 300);
  EXPECT_FLOAT_EQ(centre.y, 200);
  const scene::Vec2 corner = toClientArea(125 + 750, 500, 1000, 500, camera);
  EXPECT_FLOAT_EQ(corner.x, 600);
  EXPECT_FLOAT_EQ(corner.y, 400);
  EXPECT_LT(toClientArea(60, 250, 1000, 500, camera).x, 0) << "the left bar lies outside the client area";
  EXPECT_GT(toClientArea(940, 250, 1000, 500, camera).x, 600) << "and so does the right one";
  // The bounds of a drawn quad follow the picture's place in the framebuffer.
  const PixelRect picture{125, 0, 875, 500};
  const PixelRect whole = screenBounds(scene::scaling({2, 2, 1}), picture, 0);
  EXPECT_EQ(whole, picture) << "clip space fills the picture, not the framebuffer";
}

// Each level of a texture's mipmap chain is half the one before, every pixel the mean of the pixels
// under it, channel by channel (premultiplied colours average as they are), down to 1 × 1.
TEST(Mipmaps, EachLevelIsTheMeanOfThePixelsUnderIt) {
  scene::Bitmap b(5, 3);  // odd both ways: the last column and row fold into the blocks before
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      const auto v = static_cast<std::uint32_t>(10 * x + 60 * y);
      b.pixels[static_cast<std::size_t>(y * 5 + x)] = 0xFF000000u | (v << 16) | (255 - v);
    }
  }
  scene::Bitmap half;
  halveInto(b, half);
  ASSERT_EQ(half.width, 2);
  ASSERT_EQ(half.height, 1);
  // Block (0, 0) covers x 0..1, y 0..1: red 0, 10, 60, 70 → 35; blue the rest of 255 → 220.
  EXPECT_EQ(half.pixels[0], 0xFF000000u | (35u << 16) | 220u);
  // Block (1, 0) covers x 2..3: red 20, 30, 80, 90 → 55.
  EXPECT_EQ(half.pixels[1], 0xFF000000u | (55u << 16) | 200u);

  // A chain from 6 × 1 reaches 1 × 1 and keeps a half-transparent mean premultiplied.
  scene::Bitmap row(6, 1);
  for (std::size_t i = 0; i < row.pixels.size(); ++i) row.pixels[i] = i % 2 == 0 ? 0xFF808080u : 0x00000000u;
  scene::Bitmap level = row;
  int levels = 1;
  while (level.width > 1 || level.height > 1) {
    scene::Bitmap next;
    halveInto(level, next);
    EXPECT_TRUE(next.width == std::max(1, level.width / 2) && next.height == 1) << levels;
    level = next;
    ++levels;
  }
  EXPECT_EQ(levels, 3);  // 6 × 1, 3 × 1, 1 × 1
  EXPECT_EQ(level.pixels[0], 0x80404040u) << "half of opaque grey over nothing";
}

TEST(FramePacing, FirstFrameAtOnceThenCalmIntervalsWithoutInput) {
  FramePacer pacer;
  EXPECT_EQ(pacer.waitBeforeFrame(5s), 0ns);
  pacer.noteFrame(5s);
  EXPECT_EQ(pacer.waitBeforeFrame(5s + 10ms), FramePacer::kCalm - 10ms);
  EXPECT_EQ(pacer.waitBeforeFrame(5s + FramePacer::kCalm), 0ns);
}

TEST(FramePacing, InputShowsAtOnceAndKeepsTheActiveRateForAWhile) {
  FramePacer pacer;
  pacer.noteFrame(1s);
  pacer.noteInput(1s + 2ms);
  EXPECT_EQ(pacer.waitBeforeFrame(1s + 3ms), 0ns);  // the click's effect is not held back
  pacer.noteFrame(1s + 3ms);
  EXPECT_EQ(pacer.waitBeforeFrame(1s + 5ms), FramePacer::kActive - 2ms);
  // Long after the input the calm rate applies again.
  const auto later = 1s + 2ms + FramePacer::kActiveSpan + 1ms;
  pacer.noteFrame(later);
  EXPECT_EQ(pacer.waitBeforeFrame(later + 1ms), FramePacer::kCalm - 1ms);
}

TEST(FramePacing, SleepLastsUntilTheNextTimerTickOrAnimationStepThatAFrameCanShow) {
  const auto now = 10s;
  struct Case {
    std::optional<scene::Duration> timerTick, animationStep;
    scene::Duration frameWait;
    std::optional<scene::Duration> sleep;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, 30ms, std::nullopt},  // only input can bring work
      {now + 400ms, std::nullopt, 30ms, 400ms},
      {std::nullopt, now + 16ms, 0ms, 16ms},             // a frame may come at once
      {std::nullopt, now + 16ms, 40ms, 40ms},            // the step waits for the frame it shows in
      {std::nullopt, now + 60ms, 40ms, 60ms},
      {now + 20ms, now + 16ms, 40ms, 20ms},              // a timer is never held back
      {now - 5ms, std::nullopt, 40ms, 0ms},              // overdue
      {std::nullopt, now - 5ms, 0ms, 0ms},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sleepBeforeWork(now, c.timerTick, c.animationStep, c.frameWait), c.sleep)
        << (c.timerTick ? c.timerTick->count() : -1) << " " << (c.animationStep ? c.animationStep->count() : -1);
  }
}

}  // namespace
}  // namespace korvex::render
