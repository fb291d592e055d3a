/*
 * Checks which object a window point hits and which click handlers run as a result. The tests
 * place planes in a scene, turn a point on an object into window coordinates with windowPointOf
 * and send those back through hitTest, click, or press and release. These return the name of the
 * object concerned, or an empty string when there is none. Projection and hit-testing therefore
 * have to agree for the tests to pass. Smaller Z is nearer to the camera, and (300, 200) is the
 * window's centre.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expect_error.h"
#include "scene/runtime.h"

namespace korvex::scene {
namespace {

using test_support::expectInvalidArgument;

// A facing plane at the given depth, 4 × 2 units, turned to face the camera.
SceneObject& facingPlane(Scene& scene, const std::string& name, float z) {
  // Only a plane at Z 0 is centred exactly on (300, 200), because the camera looks down at 20
  // degrees. At Z 1 or -1 the central ray passes about sin 20 = 0.34 units from the plane's
  // centre, still within its half height of 1. Much larger depths would need a taller plane.
  SceneObject& o = scene.add(ObjectKind::Plane, name);
  o.position = {0, 0, z};
  o.rotationAngle.x = 340;
  o.width = 4;
  o.height = 2;
  return o;
}

class HitTesting : public ::testing::Test {
 protected:
  // The local offsets move the point away from the object's centre, in the object's own units
  // before scaling. The result is whatever is hit there, which need not be the named object.
  std::string hitAtCentreOf(std::string_view name, float localX = 0, float localY = 0) {
    const Vec2 p = rt.windowPointOf(name, localX, localY);
    return rt.hitTest(p.x, p.y);
  }

  // Declared before rt, which is constructed from it.
  VirtualClock clock;
  Runtime rt{clock};
};

TEST_F(HitTesting, TheFrontmostShownHitTestableObjectWins) {
  struct Case {
    const char* what;
    bool frontFirst;  // creation order must not matter
    bool frontVisible;
    bool frontHitTest;
    const char* expected;
  };
  const std::vector<Case> cases{
      {"front created last", false, true, true, "front"},
      {"front created first", true, true, true, "front"},
      {"front hidden", false, false, true, "back"},
      {"front not hit-testable", true, true, false, "back"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualClock caseClock;
    Runtime r(caseClock);
    SceneObject* front = nullptr;
    // The front plane is added either before or after the back one, so that a result that depended
    // on insertion order would fail one of the first two rows.
    if (c.frontFirst) front = &facingPlane(r.scene, "front", -1);
    facingPlane(r.scene, "back", 1);
    if (!c.frontFirst) front = &facingPlane(r.scene, "front", -1);
    front->visible = c.frontVisible;
    front->hitTest = c.frontHitTest;
    EXPECT_EQ(r.hitTest(300, 200), c.expected);
  }
}

TEST_F(HitTesting, AChildOfAHiddenParentIsNeitherHitNorClicked) {
  facingPlane(rt.scene, "back", 2);
  SceneObject& panel = facingPlane(rt.scene, "panel", 0);
  SceneObject& button = rt.scene.add(ObjectKind::Plane, "button", panel);
  // Local to the panel, which faces the camera, so negative Z lifts the button off the panel
  // towards the viewer.
  button.position.z = -0.5f;
  int clicks = 0;
  button.onClick = [&] { ++clicks; };
  ASSERT_EQ(hitAtCentreOf("button"), "button");

  // Only the panel's flag changes; the button's own visible flag stays set, so hit-testing has to
  // take the parent into account. The plane behind both then receives the hit.
  panel.visible = false;
  EXPECT_EQ(hitAtCentreOf("button"), "back");
  const Vec2 p = rt.windowPointOf("button");
  EXPECT_EQ(rt.click(p.x, p.y), "back");
  // False means that the object exists but cannot be clicked now; an unknown name throws instead,
  // as checked at the end.
  EXPECT_FALSE(rt.clickObject("button"));
  EXPECT_EQ(clicks, 0);

  panel.visible = true;
  EXPECT_TRUE(rt.clickObject("button"));
  EXPECT_EQ(clicks, 1);
  expectInvalidArgument([&] { rt.clickObject("buttonNone"); }, {"buttonNone"});
}

TEST_F(HitTesting, RotatedAndScaledChildrenAreHitWhereTheyAppear) {
  // A view panel in its shown pose with small switches on it, as the bankroll view has.
  SceneObject& panel = rt.scene.add(ObjectKind::Plane, "tableBankroll");
  panel.position = {-0.0515f, 4.3f, -0.5f};
  // The children inherit this uneven scale: a child scale of 0.1 by 0.3 becomes about 2.2 by 2.3
  // units before its own tilt.
  panel.scale = {22.04f, 7.66f, 1};
  panel.rotationAngle.x = 340;
  SceneObject& tilted = rt.scene.add(ObjectKind::Plane, "btnSW2", panel);
  tilted.position = {0.42f, -0.3f, -0.5f};
  tilted.scale = {0.1f, 0.3f, 1};
  tilted.rotationAngle.x = 340;
  SceneObject& turned = rt.scene.add(ObjectKind::Plane, "turned", panel);
  turned.position = {-0.3f, 0, -0.05f};
  turned.scale = {0.1f, 0.2f, 1};
  // Turned by 45 degrees inside a parent scaled 22.04 by 7.66, the child is sheared and its edges
  // no longer meet at right angles. A hit test that treated it as a plain rotated rectangle would
  // get its corners wrong.
  turned.rotationAngle.z = 45;

  struct Case {
    const char* object;
    float localX, localY;
    const char* expected;
  };
  // These planes keep their default size, with edges at 0.5 from the centre: 0.45 lies just
  // inside, while 0.55 and 0.6 lie just outside and must fall through to the panel.
  const std::vector<Case> cases{
      {"btnSW2", 0, 0, "btnSW2"},
      {"btnSW2", 0.45f, 0.45f, "btnSW2"},
      {"btnSW2", -0.45f, -0.45f, "btnSW2"},
      {"btnSW2", 0.6f, 0, "tableBankroll"},
      {"btnSW2", 0, -0.6f, "tableBankroll"},
      {"turned", 0.45f, -0.45f, "turned"},
      {"turned", -0.45f, 0.45f, "turned"},
      {"turned", 0.55f, 0, "tableBankroll"},
      {"turned", 0, 0.55f, "tableBankroll"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.object << " at " << c.localX << "," << c.localY);
    EXPECT_EQ(hitAtCentreOf(c.object, c.localX, c.localY), c.expected);
  }
}

TEST_F(HitTesting, OnlyWhatLiesBetweenTheNearAndFarPlanesIsHit) {
  SceneObject& plane = facingPlane(rt.scene, "plane", 0);
  // Large enough that the misses below come from depth or angle, not from the ray passing beside
  // the plane.
  plane.width = 200;
  plane.height = 200;
  ASSERT_EQ(rt.hitTest(300, 200), "plane");
  // The line through the pixel still meets the plane here, but at a negative distance along the
  // ray.
  plane.position = rt.camera.position() - rt.camera.forward() * 5;  // behind the camera
  EXPECT_EQ(rt.hitTest(300, 200), "");
  plane.position = rt.camera.position() + rt.camera.forward() * 0.5f;  // nearer than the near plane
  EXPECT_EQ(rt.hitTest(300, 200), "");
  // 340 + 90 = 430, which is the same turn as 70, so the plane now lies along the view direction
  // and the central ray runs parallel to it. The position goes back to the origin so that the
  // angle alone explains the miss.
  plane.rotationAngle.x = 70;  // edge-on to the camera
  plane.position = {0, 0, 0};
  EXPECT_EQ(rt.hitTest(300, 200), "");
}

TEST_F(HitTesting, ClickCallsTheHandlerOfTheObjectHitOnly) {
  SceneObject& back = facingPlane(rt.scene, "tableBankroll", 1);
  SceneObject& front = facingPlane(rt.scene, "plnGraphBank", -1);  // no handler: swallows clicks
  // Narrowed to half a unit on either side, which leaves the back plane, 2 units on either side,
  // exposed at local X 1.5.
  front.width = 1;
  std::vector<std::string> log;
  back.onClick = [&] { log.push_back("back"); };

  EXPECT_EQ(rt.click(300, 200), "plnGraphBank");
  EXPECT_TRUE(log.empty());
  const Vec2 beside = rt.windowPointOf("tableBankroll", 1.5f, 0);
  EXPECT_EQ(rt.click(beside.x, beside.y), "tableBankroll");
  EXPECT_EQ(log, std::vector<std::string>{"back"});
  EXPECT_EQ(rt.click(5, 5), "");

  // A handler may replace itself while it runs (the scene keeps its own copy for the call).
  back.onClick = [&] {
    back.onClick = [&] { log.push_back("replaced"); };
    // Runs after onClick has been reassigned, so it still needs the captures of the handler being
    // replaced. Calling the stored function directly would leave them destroyed at this point.
    log.push_back("first");
  };
  rt.click(beside.x, beside.y);
  rt.click(beside.x, beside.y);
  EXPECT_EQ(log, (std::vector<std::string>{"back", "first", "replaced"}));
}

TEST_F(HitTesting, APressAndAReleaseClickOnlyWhenBothLandOnTheSameObject) {
  SceneObject& left = facingPlane(rt.scene, "left", 0);
  SceneObject& right = facingPlane(rt.scene, "right", 0);
  // Each plane reaches 2 units either side of its centre, so they cover X -5 to -1 and 1 to 5 and
  // never overlap.
  left.position.x = -3;
  right.position.x = 3;
  std::vector<std::string> log;
  left.onClick = [&] { log.push_back("left"); };
  right.onClick = [&] { log.push_back("right"); };
  const Vec2 l = rt.windowPointOf("left");
  // Local (1, 0.5) is inside the half extents of 2 and 1, so the pointer moves without leaving the
  // object.
  const Vec2 l2 = rt.windowPointOf("left", 1, 0.5f);
  const Vec2 r = rt.windowPointOf("right");

  rt.press(l.x, l.y);
  EXPECT_TRUE(log.empty()) << "nothing fires on the press";
  EXPECT_EQ(rt.release(l2.x, l2.y), "left") << "released elsewhere on the same object";
  EXPECT_EQ(log, std::vector<std::string>{"left"});

  struct Case {
    const char* what;
    Vec2 press, release;
  };
  for (const Case& c : {Case{"onto another object", l, r}, Case{"onto nothing", r, Vec2{5, 5}},
                        Case{"from nothing onto an object", Vec2{5, 5}, r}}) {
    rt.press(c.press.x, c.press.y);
    EXPECT_EQ(rt.release(c.release.x, c.release.y), "") << c.what;
  }
  EXPECT_EQ(rt.release(r.x, r.y), "") << "a release without a press";
  // Still the single entry from the first pair: none of the mismatched pairs, nor the lone
  // release, ran a handler.
  EXPECT_EQ(log, std::vector<std::string>{"left"});
}

}  // namespace
}  // namespace korvex::scene
