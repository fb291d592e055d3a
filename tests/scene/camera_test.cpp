#include <gtest/gtest.h>

#include <vector>

#include "scene/camera.h"
#include "scene/hit_test.h"
#include "scene/scene.h"
#include "scene/transform.h"

namespace korvex::scene {
namespace {

void expectNear(Vec3 actual, Vec3 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void expectNear(Vec2 actual, Vec2 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(Camera, SitsAboveTheTableLookingDownAtTheOrigin) {
  const Camera camera;
  expectNear(camera.position(), {0, -6.84f, -18.79f}, 0.01f);
  expectNear(camera.position() + camera.forward() * 20, {0, 0, 0}, 1e-4f);
}

TEST(Camera, APlaneTurnedTo340FacesItSquarelyAtTheWindowCentre) {
  Scene scene;
  SceneObject& plane = scene.add(ObjectKind::Plane, "plane");
  plane.rotationAngle.x = 340;
  plane.width = 4;
  plane.height = 2;
  const Camera camera;
  expectNear(windowPointOf(scene, camera, "plane"), {300, 200}, 1e-3f);
  // Facing squarely: no keystone, so the left edge projects vertical and top and bottom are equally wide.
  const Vec2 tl = windowPointOf(scene, camera, "plane", -2, -1);
  const Vec2 tr = windowPointOf(scene, camera, "plane", 2, -1);
  const Vec2 bl = windowPointOf(scene, camera, "plane", -2, 1);
  const Vec2 br = windowPointOf(scene, camera, "plane", 2, 1);
  EXPECT_NEAR(tl.x, bl.x, 1e-3f);
  EXPECT_NEAR(tr.x - tl.x, br.x - bl.x, 1e-3f);
  EXPECT_LT(tl.y, bl.y);  // local +Y is down the window
}

TEST(Camera, SeesAbout24point9By16point6UnitsAtTheOriginsDepth) {
  Scene scene;
  SceneObject& plane = scene.add(ObjectKind::Plane, "view");
  plane.rotationAngle.x = 340;
  plane.width = 24.9f;
  plane.height = 16.6f;
  const Camera camera;
  // Such a plane's corners land on the window's corners (to within a pixel).
  expectNear(windowPointOf(scene, camera, "view", -12.45f, -8.3f), {0, 0}, 1.0f);
  expectNear(windowPointOf(scene, camera, "view", 12.45f, 8.3f), {600, 400}, 1.0f);
}

TEST(Camera, SceneAxesPointRightDownAndAway) {
  const Camera camera;
  const Vec2 centre = camera.project({0, 0, 0});
  EXPECT_GT(camera.project({1, 0, 0}).x, centre.x + 15);
  EXPECT_GT(camera.project({0, 1, 0}).y, centre.y + 15);
  // Farther away looks smaller: the same 1-unit step spans fewer pixels at Z 10.
  EXPECT_LT(camera.project({1, 0, 10}).x - camera.project({0, 0, 10}).x,
            camera.project({1, 0, 0}).x - centre.x);
}

TEST(Camera, RaysThroughPixelsProjectBackOntoThem) {
  // Hit-testing uses rays and drawing uses the matrices; they must agree everywhere in the window.
  const Camera camera;
  for (const Vec2 pixel : std::vector<Vec2>{{0, 0}, {600, 400}, {300, 200}, {47, 362}, {555, 18}}) {
    const Ray ray = camera.rayThrough(pixel.x, pixel.y);
    for (float depth : {1.0f, 20.0f, 500.0f}) {
      SCOPED_TRACE(testing::Message() << pixel.x << "," << pixel.y << " at depth " << depth);
      expectNear(camera.project(ray.origin + ray.direction * depth), pixel, 0.01f);
    }
  }
}

TEST(Camera, MatricesFollowOpenGLConventions) {
  const Camera camera;
  const Mat4 pv = camera.projection() * camera.view();
  const auto ndc = [&](Vec3 p) {
    const Vec4 c = pv * Vec4{p.x, p.y, p.z, 1};
    return Vec3{c.x / c.w, c.y / c.w, c.z / c.w};
  };
  expectNear(ndc(camera.position() + camera.forward() * camera.nearPlane), {0, 0, -1}, 1e-4f);
  expectNear(ndc(camera.position() + camera.forward() * camera.farPlane), {0, 0, 1}, 1e-3f);
  // Scene -Y (up the window) is eye +Y.
  EXPECT_GT(ndc({0, -1, 0}).y, 0.0f);
}

TEST(Transforms, RotationsFollowTheRightHandRuleInDegrees) {
  struct Case {
    Vec3 rotation;
    Vec3 local;
    Vec3 world;
  };
  const std::vector<Case> cases{
      {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},    // +Y turns towards +Z
      {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},    // +Z turns towards +X
      {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},    // +X turns towards +Y
      {{340, 90, 0}, {0, 0, 1}, {1, 0, 0}},  // the Y turn happens in the object's tilted frame
      {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},   // Z first, then X
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rotation.x << "/" << c.rotation.y << "/" << c.rotation.z);
    Scene scene;
    SceneObject& o = scene.add(ObjectKind::Plane, "o");
    o.rotationAngle = c.rotation;
    expectNear(transformVector(worldMatrix(o), c.local), c.world, 1e-5f);
  }
}

TEST(Transforms, ScaleThenRotateThenTranslateUnderTheParentsFrame) {
  Scene scene;
  SceneObject& panel = scene.add(ObjectKind::Plane, "panel");
  panel.position = {0, 4.3f, -0.5f};
  panel.scale = {22.04f, 7.66f, 1};
  SceneObject& child = scene.add(ObjectKind::Plane, "child", panel);
  child.position = {0.5f, -0.5f, -0.05f};  // the panel's top-right corner, in fractions of it
  child.scale = {2, 3, 1};
  child.rotationAngle.z = 90;
  child.width = 0.5f;

  expectNear(transformPoint(worldMatrix(child), {0, 0, 0}), {11.02f, 0.47f, -0.55f}, 1e-4f);
  // Local (0.25, 0): the child's right edge; scaled by 2, turned onto +Y, then scaled by the panel.
  expectNear(transformPoint(worldMatrix(child), {0.25f, 0, 0}), {11.02f, 0.47f + 0.5f * 7.66f, -0.55f},
             1e-4f);
}

}  // namespace
}  // namespace korvex::scene
