// The mouse driver without the window: step sizes, the command table, and click jobs tick by tick
// on the fake mouse.
#include <gtest/gtest.h>

#include "clicker/mouse_driver.h"
#include "platform/mouse_fake.h"

namespace korvex::clicker {
namespace {

using platform::FakeMouse;
using platform::MouseCallKind;
using platform::ScreenPoint;

// One approach on a single axis: the start, the goal, the profile, and the signed steps expected
// tick by tick. An empty list means the cursor is already there.
struct DeltaCase {
  int from, to, reg;
  std::vector<int> steps;
};

// In profile 1 a step covers four fifths of what is left, rounded to a whole pixel. From 500 to 0
// the distance shrinks 500, 100, 20, 4, 1, 0. The two directions differ at distance 4: 3.2 becomes
// 3 from the right and 4 from the left, which saves a tick.
TEST(DeltaScr, StepSequencesGlideInProfile1AndJumpElsewhere) {
  const DeltaCase cases[] = {
      {500, 0, 1, {-400, -80, -16, -3, -1}},  // right of the target: rounded down, arrives at tick 5
      {0, 500, 1, {400, 80, 16, 4}},          // left of it: rounded up, arrives at tick 4
      {1000, 995, 1, {-4, -1}},
      {3, 0, 1, {-3}},  // floor(2.4) = 2 is below 3: the whole distance
      {0, 2, 1, {2}},
      {7, 7, 1, {}},
      {500, 0, 2, {-500}},
      {0, 500, 3, {500}},
      {-40, 25, 5, {65}},
      {500, 0, 0, {-500}},  // off: no glide either
  };
  for (const DeltaCase& c : cases) {
    // Vector equality compares length too, so an approach that takes one tick more or fewer fails
    // even when its early steps agree.
    EXPECT_EQ(deltaSequence(c.from, c.to, c.reg), c.steps) << c.from << " → " << c.to << " in " << c.reg;
  }
  // On the target the step itself must be zero, for the glide and for the jump alike; the empty
  // sequence above does not show that value directly.
  EXPECT_EQ(Delta_Scr(10, 10, 1), 0);
  EXPECT_EQ(Delta_Scr(10, 10, 2), 0);
}

TEST(CommandTable, SlotsOfEveryCommandInEveryProfile) {
  // Rows: commands; columns: profiles 1..5 (-1: the profile lacks it, which means slot 0).
  const std::pair<const char*, std::array<int, 5>> table[] = {
      {"1", {0, 0, -1, 0, -1}},     {"2", {-1, -1, 0, -1, 0}},   {"3", {-1, -1, -1, 1, 1}},
      {"5", {1, 1, 1, 2, 2}},       {"10", {2, 2, 2, -1, -1}},   {"25", {-1, -1, -1, 3, 3}},
      {"50", {3, 3, 3, -1, -1}},    {"100", {4, -1, -1, 4, 4}},  {"250", {-1, 4, 4, -1, -1}},
      {"500", {-1, -1, -1, 5, 5}},  {"1000", {-1, 5, 5, -1, -1}}, {"repeat", {5, 6, 6, 6, 6}},
      {"clear", {6, 7, 7, 7, 7}},   {"spin", {7, -1, -1, -1, -1}},
  };
  for (const auto& [command, slots] : table) {
    for (int reg = 1; reg <= 5; ++reg) {
      // Profiles count from 1 and the array from 0. The -1 entries become 0, so slot 0 alone does
      // not tell a missing command from the first button: in profile 1 both "1" and "25" give 0.
      const int want = std::max(0, slots[static_cast<std::size_t>(reg - 1)]);
      EXPECT_EQ(commandSlot(command, reg), want) << command << " in profile " << reg;
    }
    EXPECT_EQ(commandSlot(command, 0), 0) << command << " while off";
  }
  EXPECT_EQ(commandSlot("clear ", 2), 0) << "not in the table";
  EXPECT_EQ(commandSlot("", 1), 0);
}

// A driver with its timer as a flag, ticked by hand.
struct DriverRig {
  FakeMouse mouse;
  MouseDriver driver;
  bool timerOn = false;
  int messageRuns = 0;
  // The fixed seed repeats the same jitter on each run, and the generator's state moves on from
  // job to job within one rig.
  std::mt19937 rng{11};

  // The jittered target exists only after this call, so tests that need the exact point read
  // x_need and y_need afterwards.
  void start(TAds target, int clicks) {
    driver.start(target, clicks, rng);
    timerOn = true;
  }
  // The driver owns no timer: it asks for the stop through the last callback, which here just
  // clears the flag that run() watches.
  void tick(int reg) {
    driver.tick(mouse, reg, [this] { ++messageRuns; }, [this] { timerOn = false; });
  }
  // Ticks until the timer stops; returns the ticks taken.
  int run(int reg, int limit = 100) {
    int n = 0;
    // The limit turns a job that never stops into a wrong tick count instead of a hanging test.
    while (timerOn && n < limit) {
      tick(reg);
      ++n;
    }
    return n;
  }
  int clicksSent() const {
    int n = 0;
    // Only the press is counted, so a press and its release make one click.
    for (const auto& c : mouse.calls()) n += c.kind == MouseCallKind::LeftDown ? 1 : 0;
    return n;
  }
};

TEST(MouseDriver, JitterIsMinus2ToPlus1DrawnOncePerJob) {
  DriverRig rig;
  std::array<int, 4> seen{};
  for (int i = 0; i < 400; ++i) {
    rig.start({100, 200}, 1);
    const int jx = rig.driver.x_need - 100, jy = rig.driver.y_need - 200;
    // This must be an ASSERT: the value plus 2 is used as an index into four counters, and a draw
    // outside -2..1 would write past them.
    ASSERT_TRUE(jx >= -2 && jx <= 1 && jy >= -2 && jy <= 1) << jx << ", " << jy;
    ++seen[static_cast<std::size_t>(jx + 2)];
  }
  // An even spread of 400 draws gives about 100 for each value, so 50 leaves wide room for chance.
  for (int n : seen) EXPECT_GT(n, 50) << "every jitter value is drawn";
}

TEST(MouseDriver, ThreeClicksWhereTheCursorRestsTakeThreeTicks) {
  DriverRig rig;
  rig.start({300, 300}, 3);
  // The cursor goes on the jittered point, not on (300, 300); otherwise the first tick could be
  // spent on moving and the tick counts below would shift.
  rig.mouse.setCursor({rig.driver.x_need, rig.driver.y_need});
  rig.tick(2);
  rig.tick(2);
  EXPECT_EQ(rig.clicksSent(), 2);
  EXPECT_EQ(rig.driver._click_Ok, 0);
  EXPECT_TRUE(rig.timerOn);
  rig.tick(2);
  EXPECT_EQ(rig.clicksSent(), 3);
  // The tick that sends the last click also sets the done flag and stops the timer; no extra tick
  // follows.
  EXPECT_EQ(rig.driver._click_Ok, 1);
  EXPECT_FALSE(rig.timerOn);
  for (const ScreenPoint& p : rig.mouse.clicks()) EXPECT_EQ(p, (ScreenPoint{rig.driver.x_need, rig.driver.y_need}));
}

TEST(MouseDriver, Profile1GlidesFiveTicksFromFiveHundredPixelsRightThenClicks) {
  DriverRig rig;
  rig.start({1000, 400}, 2);
  const ScreenPoint target{rig.driver.x_need, rig.driver.y_need};
  // Measuring from the jittered target makes the distance exactly 500, so the glide does not
  // depend on the draw.
  rig.mouse.setCursor({target.x + 500, target.y});
  std::vector<int> xs;
  for (int i = 0; i < 5; ++i) {
    rig.tick(1);
    xs.push_back(rig.mouse.state().cursor.x - target.x);
  }
  EXPECT_EQ(xs, (std::vector<int>{100, 20, 4, 1, 0}));
  EXPECT_EQ(rig.clicksSent(), 0) << "no click while moving";
  rig.tick(1);
  EXPECT_EQ(rig.clicksSent(), 1) << "the first click comes at the sixth tick";
  // The second click needs one more tick, the seventh in all, because the cursor already rests on
  // the target.
  EXPECT_EQ(rig.run(1), 1);
  EXPECT_EQ(rig.driver._click_Ok, 1);
}

TEST(MouseDriver, OtherProfilesJumpInOneTickAndClickAtTheSecond) {
  for (int reg : {2, 3, 4, 5}) {
    DriverRig rig;
    rig.mouse.setCursor({-300, 2000});
    rig.start({640, 480}, 1);
    rig.tick(reg);
    EXPECT_EQ(rig.mouse.state().cursor, (ScreenPoint{rig.driver.x_need, rig.driver.y_need})) << reg;
    EXPECT_EQ(rig.clicksSent(), 0);
    rig.tick(reg);
    EXPECT_EQ(rig.clicksSent(), 1) << reg;
    EXPECT_FALSE(rig.timerOn);
  }
}

TEST(MouseDriver, UserMovingTheMouseAwayIsUndoneBeforeTheRemainingClicks) {
  DriverRig rig;
  rig.start({300, 300}, 3);
  const ScreenPoint target{rig.driver.x_need, rig.driver.y_need};
  rig.mouse.setCursor(target);
  rig.tick(2);
  ASSERT_EQ(rig.clicksSent(), 1);
  rig.mouse.setCursor({900, 50});  // the user pulls the mouse away
  rig.tick(2);
  EXPECT_EQ(rig.mouse.state().cursor, target) << "moved back, no click in that tick";
  EXPECT_EQ(rig.clicksSent(), 1);
  // Two ticks for two clicks: the tick that moved the cursor back did not use up any of the three.
  EXPECT_EQ(rig.run(2), 2);
  EXPECT_EQ(rig.mouse.clicks(), (std::vector<ScreenPoint>{target, target, target}));
}

TEST(MouseDriver, AJobWithoutClicksStopsAtOnceAndNeverReportsDone) {
  DriverRig rig;
  rig.start({300, 300}, 0);
  // A single tick finds nothing to click and stops the timer. Done is tied to a click having been
  // sent, so a caller cannot wait for _click_Ok after an empty job.
  EXPECT_EQ(rig.run(2), 1);
  EXPECT_EQ(rig.clicksSent(), 0);
  EXPECT_EQ(rig.driver._click_Ok, 0);
}

TEST(MouseDriver, ATickNestedInItsOwnMessageProcessingDoesNothing) {
  DriverRig rig;
  rig.start({300, 300}, 2);
  rig.mouse.setCursor({rig.driver.x_need, rig.driver.y_need});
  int nested = 0;
  // The driver is called directly because the rig's own message callback only counts and cannot
  // tick again.
  rig.driver.tick(
      rig.mouse, 2,
      [&] {
        // The counter allows one nested tick. If that tick did work, it would send the second
        // click, finish the job and clear timerOn, which the checks below would catch.
        if (nested++ == 0) rig.tick(2);  // a handler inside the tick lets the timer tick again
      },
      [&] { rig.timerOn = false; });
  EXPECT_EQ(rig.clicksSent(), 1) << "only the outer tick clicked";
  EXPECT_EQ(rig.driver.kol_click, 1);
  EXPECT_TRUE(rig.timerOn);
}

}  // namespace
}  // namespace korvex::clicker
