/*
 * Checks how Runtime animates object properties: the values on the way, the value at the end and
 * the moment the finish callback runs. The tests start animations with animate(), let time pass
 * through the event loop and read the property back by its path. Time is virtual and moves as the
 * loop is driven, so finish times can be compared exactly. Values step in frames of 16 ms, which
 * the expected numbers rely on.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "expect_error.h"
#include "scene/runtime.h"

namespace korvex::scene {
namespace {

using namespace std::chrono_literals;
using test_support::expectInvalidArgument;

class Animations : public ::testing::Test {
 protected:
  Animations() {
    rt.scene.add(ObjectKind::Plane, "tableAtoms");
    rt.scene.add(ObjectKind::Plane, "btnAtoms");
  }
  float value(std::string_view path, std::string_view object = "tableAtoms") const {
    return rt.scene.get(object, path);
  }

  // The clock must stay declared before rt: members are initialised in declaration order, and rt
  // is built from it.
  VirtualClock clock;
  Runtime rt{clock};
};

TEST_F(Animations, MoveLinearlyAndEndExactlyOnTheStopValueAtTheirDuration) {
  rt.scene.set("tableAtoms", "Position.Y", 10.6f);
  std::vector<Duration> finishedAt;
  rt.animate("tableAtoms", "Position.Y", 4.3f, 0.32, [&] { finishedAt.push_back(rt.loop.now()); });
  EXPECT_EQ(value("Position.Y"), 10.6f);  // starts from the current value; the caller goes on at once

  rt.loop.advance(160ms);  // half way, on a frame boundary
  // Half way from 10.6 to 4.3 is 10.6 - 6.3 * 0.5 = 7.45; at 240 of 320 ms it is 10.6 - 6.3 * 0.75
  // = 5.875.
  EXPECT_NEAR(value("Position.Y"), 7.45f, 1e-5f);
  rt.loop.advance(80ms);
  EXPECT_NEAR(value("Position.Y"), 5.875f, 1e-5f);
  EXPECT_TRUE(finishedAt.empty());

  rt.loop.advance(1s);
  // Compared without a tolerance: the last step has to give the stop value itself, not an
  // interpolation that rounds near it.
  EXPECT_EQ(value("Position.Y"), 4.3f);
  EXPECT_EQ(finishedAt, std::vector<Duration>{320ms});  // once, at the end, not at the next frame
  EXPECT_FALSE(rt.isAnimating("tableAtoms", "Position.Y"));
}

TEST_F(Animations, ValuesChangeOnceAFrame) {
  rt.animate("tableAtoms", "Position.X", 1.0f, 1.0);
  // One millisecond short of a frame, so nothing moves yet; at 16 ms the value is 16/1000 of the
  // way from 0 to 1.
  rt.loop.advance(15ms);
  EXPECT_EQ(value("Position.X"), 0.0f);
  rt.loop.advance(1ms);
  EXPECT_NEAR(value("Position.X"), 0.016f, 1e-6f);
}

TEST_F(Animations, ANewAnimationOfTheSamePropertyReplacesTheOldOneSilently) {
  int firstFinished = 0, secondFinished = 0;
  rt.animate("tableAtoms", "Scale.X", 10.0f, 0.64, [&] { ++firstFinished; });
  rt.loop.advance(320ms);
  // The scale starts at 1, so half way to 10 is 1 + 9 * 0.5 = 5.5. Half of the second run, from
  // 5.5 to 1.5, gives 3.5.
  ASSERT_NEAR(value("Scale.X"), 5.5f, 1e-5f);
  rt.animate("tableAtoms", "Scale.X", 1.5f, 0.32, [&] { ++secondFinished; });  // from 5.5
  rt.loop.advance(160ms);
  EXPECT_NEAR(value("Scale.X"), 3.5f, 1e-5f);
  // Runs well past the first animation's own end at 640 ms, so a leftover of it would change the
  // value or call its callback.
  rt.loop.advance(2s);
  EXPECT_EQ(value("Scale.X"), 1.5f);
  EXPECT_EQ(firstFinished, 0);
  EXPECT_EQ(secondFinished, 1);
}

TEST_F(Animations, RunSideBySideAndFinishInTheirOwnTime) {
  struct Case {
    std::string object, path;
    float stop;
    double seconds;
  };
  const std::vector<Case> cases{
      {"tableAtoms", "Position.Y", 4.3f, 0.5},
      {"tableAtoms", "Position.Z", -0.5f, 0.5},
      {"tableAtoms", "RotationAngle.X", 340.0f, 0.2},
      {"btnAtoms", "Position.Y", -3.0f, 0.1},  // same path on another object: no replacement
  };
  std::vector<std::string> finished;
  for (const Case& c : cases) {
    rt.animate(c.object, c.path, c.stop, c.seconds, [&, name = c.object + "." + c.path] {
      finished.push_back(name + "@" + std::to_string(rt.loop.now() / 1ms));
    });
  }
  EXPECT_EQ(rt.loop.animationCount(), cases.size());
  rt.loop.advance(3s);
  for (const Case& c : cases) EXPECT_EQ(value(c.path, c.object), c.stop) << c.object << "." << c.path;
  // 100, 200 and 500 ms are not multiples of 16, so each finish comes at its own time rather than
  // at a frame. The two that end together finish in the order they were started.
  EXPECT_EQ(finished, (std::vector<std::string>{"btnAtoms.Position.Y@100", "tableAtoms.RotationAngle.X@200",
                                                "tableAtoms.Position.Y@500", "tableAtoms.Position.Z@500"}));
}

TEST_F(Animations, AZeroDurationSetsTheValueAndStillQueuesTheFinish) {
  bool finished = false;
  rt.animate("btnAtoms", "Scale.Y", 2.2f, 0.0, [&] { finished = true; });
  EXPECT_EQ(value("Scale.Y", "btnAtoms"), 2.2f);
  EXPECT_FALSE(finished);  // queued as an event, not called from inside animate()
  rt.loop.yield();
  EXPECT_TRUE(finished);
  // The queued finish was already pending, so yield() had no need to move the clock.
  EXPECT_EQ(rt.loop.now(), Duration{0});
}

TEST_F(Animations, BadRequestsFailLoudlyAndStartNothing) {
  expectInvalidArgument([&] { rt.animate("tableAtoms", "Position.Q", 1, 0.5); }, {"Position.Q"});
  expectInvalidArgument([&] { rt.animate("tableNone", "Position.Y", 1, 0.5); }, {"tableNone"});
  expectInvalidArgument([&] { rt.animate("tableAtoms", "Position.Y", 1, -0.5); }, {"tableAtoms.Position.Y"});
  EXPECT_EQ(rt.loop.animationCount(), 0u);
}

TEST_F(Animations, AHandlerWaitingForItsAnimationTakesNoRealTime) {
  // The pattern handlers use: start an animation, then yield until its finish event has run.
  bool done = false;
  rt.loop.post([&] {
    rt.animate("btnAtoms", "Position.X", 5.0f, 2.0, [&] { done = true; });
    while (!done) rt.loop.yield();
  });
  // A single outer yield is enough: the posted handler returns only once done is set, and its
  // nested yields move the clock up to the finish at 2 s.
  rt.loop.yield();
  EXPECT_TRUE(done);
  EXPECT_EQ(value("Position.X", "btnAtoms"), 5.0f);
  EXPECT_EQ(rt.loop.now(), 2s);
}

}  // namespace
}  // namespace korvex::scene
