#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "expect_error.h"
#include "scene/event_loop.h"

namespace korvex::scene {
namespace {

using namespace std::chrono_literals;
using test_support::expectInvalidArgument;

class Loop : public ::testing::Test {
 protected:
  VirtualClock clock;
  EventLoop loop{clock};
};

TEST_F(Loop, TimersFireEveryIntervalWhileEnabled) {
  struct Case {
    const char* name;
    std::chrono::milliseconds interval;
    bool enabled;
    Duration run;
    std::vector<Duration> expectedTicks;
  };
  const std::vector<Case> cases{
      {"Timer_bot_fly", 1000ms, true, 3500ms, {1000ms, 2000ms, 3000ms}},
      {"TimerGO", 200ms, true, 1000ms, {200ms, 400ms, 600ms, 800ms, 1000ms}},
      {"TimerOcr", 100ms, false, 1000ms, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualClock caseClock;
    EventLoop caseLoop(caseClock);
    std::vector<Duration> ticks;
    caseLoop.addTimer(c.name, c.interval, c.enabled, [&] { ticks.push_back(caseLoop.now()); });
    caseLoop.advance(c.run);
    EXPECT_EQ(ticks, c.expectedTicks);
    EXPECT_EQ(caseLoop.now(), c.run);
  }
}

TEST_F(Loop, EnablingStartsAFreshIntervalAndDisablingStops) {
  std::vector<Duration> ticks;
  Timer& t = loop.addTimer("TimerOcr", 100ms, false, [&] { ticks.push_back(loop.now()); });
  loop.advance(50ms);
  t.setEnabled(true);
  loop.advance(200ms);  // to 250 ms
  t.setEnabled(false);
  loop.advance(1s);
  EXPECT_EQ(ticks, (std::vector<Duration>{150ms, 250ms}));
}

TEST_F(Loop, ChangingTheIntervalRestartsARunningTimer) {
  std::vector<Duration> ticks;
  Timer& t = loop.addTimer("TimerGO", 200ms, true, [&] { ticks.push_back(loop.now()); });
  loop.advance(150ms);
  t.setInterval(300ms);
  loop.advance(500ms);
  EXPECT_EQ(ticks, (std::vector<Duration>{450ms}));
  expectInvalidArgument([&] { t.setInterval(0ms); }, {"TimerGO"});
  EXPECT_EQ(t.interval(), 300ms);
}

TEST_F(Loop, ATickQueuedBeforeItsTimerStoppedOrRestartedIsDropped) {
  // Both timers come due at 100 ms and both ticks are queued; the first tick's handler stops (or
  // stops and restarts) the second timer while the second's tick still waits in the queue.
  struct Case {
    const char* what;
    bool restart;
    std::vector<Duration> expectedTicks;
  };
  for (const Case& c : std::vector<Case>{{"stopped", false, {}}, {"restarted", true, {200ms, 300ms}}}) {
    SCOPED_TRACE(c.what);
    VirtualClock caseClock;
    EventLoop caseLoop(caseClock);
    Timer* second = nullptr;
    std::vector<Duration> secondTicks;
    caseLoop.addTimer("first", 100ms, true, [&] {
      if (caseLoop.now() != 100ms) return;
      second->setEnabled(false);
      if (c.restart) second->setEnabled(true);
    });
    second = &caseLoop.addTimer("second", 100ms, true, [&] { secondTicks.push_back(caseLoop.now()); });
    caseLoop.advance(350ms);
    EXPECT_EQ(secondTicks, c.expectedTicks);
  }
}

TEST_F(Loop, AfterAStallATimerFiresOnceNotOncePerMissedInterval) {
  std::vector<Duration> ticks;
  loop.addTimer("TimerGO", 100ms, true, [&] { ticks.push_back(loop.now()); });
  loop.post([&] { clock.waitUntil(550ms); });  // a handler that blocks the loop for 550 ms
  loop.yield();
  loop.advance(100ms);
  EXPECT_EQ(ticks, (std::vector<Duration>{550ms, 650ms}));
}

TEST_F(Loop, BadTimersAreRejected) {
  loop.addTimer("TimerGO", 200ms, false, {});
  expectInvalidArgument([&] { loop.addTimer("TimerGO", 100ms, false, {}); }, {"TimerGO"});
  expectInvalidArgument([&] { loop.addTimer("TimerZero", 0ms, true, {}); }, {"TimerZero"});
  expectInvalidArgument([&] { loop.timer("TimerNone"); }, {"TimerNone"});
}

TEST_F(Loop, YieldInsideAHandlerProcessesNestedEvents) {
  std::vector<std::string> log;
  bool bDone = false;
  loop.post([&] {
    log.push_back("A waits");
    loop.post([&] {
      log.push_back("B waits");
      bool cDone = false;
      loop.post([&] {
        log.push_back("C");
        cDone = true;
      });
      while (!cDone) loop.yield();  // nested inside A's wait
      log.push_back("B sees C");
      bDone = true;
    });
    while (!bDone) loop.yield();
    log.push_back("A sees B");
  });
  loop.yield();
  EXPECT_EQ(log, (std::vector<std::string>{"A waits", "B waits", "C", "B sees C", "A sees B"}));
  EXPECT_FALSE(loop.hasPendingEvents());
  EXPECT_EQ(loop.now(), Duration{0});  // events were pending all along: no time had to pass
}

TEST_F(Loop, YieldRunsOnlyTheEventsPendingWhenItStarted) {
  int runs = 0;
  std::function<void()> again = [&] {
    ++runs;
    loop.post(again);
  };
  loop.post(again);
  loop.yield();
  EXPECT_EQ(runs, 1);
  loop.yield();
  EXPECT_EQ(runs, 2);
}

TEST_F(Loop, YieldWithNothingPendingMovesVirtualTimeToTheNextTimerTickOrFrame) {
  int ticks = 0;
  Timer& t = loop.addTimer("TimerGO", 200ms, true, [&] { ++ticks; });
  loop.yield();
  EXPECT_EQ(loop.now(), 200ms);
  EXPECT_EQ(ticks, 1);

  t.setEnabled(false);
  float x = 0;
  loop.animate(x, 1.0f, 1s);
  loop.yield();
  EXPECT_EQ(loop.now(), 216ms);  // one animation frame
  EXPECT_GT(x, 0.0f);
}

TEST_F(Loop, RunUntilStopsWhenDoneOrAtTheTimeout) {
  int ticks = 0;
  loop.addTimer("TimerGO", 200ms, true, [&] { ++ticks; });
  EXPECT_TRUE(loop.runUntil([&] { return ticks == 3; }, 10s));
  EXPECT_EQ(loop.now(), 600ms);

  EXPECT_FALSE(loop.runUntil([] { return false; }, 1s));
  EXPECT_EQ(loop.now(), 1600ms);
  EXPECT_EQ(ticks, 8);
}

TEST_F(Loop, RunUntilGivesUpEvenWhenNothingIsScheduled) {
  EXPECT_FALSE(loop.runUntil([] { return false; }, 100ms));
  EXPECT_EQ(loop.now(), 100ms);
}

TEST_F(Loop, AdvanceRunsEventsThatHandlersPostAlongTheWay) {
  std::vector<std::string> log;
  loop.addTimer("TimerGO", 200ms, true, [&] {
    log.push_back("tick " + std::to_string(loop.now() / 1ms));
    loop.post([&] { log.push_back("posted " + std::to_string(loop.now() / 1ms)); });
  });
  loop.advance(400ms);
  EXPECT_EQ(log, (std::vector<std::string>{"tick 200", "posted 200", "tick 400", "posted 400"}));
}

TEST_F(Loop, TheIdleHookIsAskedToWaitForTheNextDeadlineAndCanDeliverInput) {
  // How a window waits: it gets the time to the next deadline, waits for OS input that long at most,
  // and posts what arrived.
  loop.addTimer("Timer_bot_fly", 1000ms, true, {});
  std::vector<Duration> waits;
  bool clicked = false;
  loop.setIdleWait([&](Duration timeout) {
    waits.push_back(timeout);
    loop.post([&] { clicked = true; });
    return true;  // came back early with input
  });
  EXPECT_EQ(loop.timeUntilWork(), std::optional<Duration>(1000ms));
  loop.yield();
  EXPECT_TRUE(clicked);
  EXPECT_EQ(waits, std::vector<Duration>{1000ms});
  EXPECT_EQ(loop.now(), Duration{0});  // input ended the wait: no time was skipped

  loop.post([] {});
  EXPECT_EQ(loop.timeUntilWork(), std::optional<Duration>(0ms));
  loop.timer("Timer_bot_fly").setEnabled(false);
  loop.yield();
  EXPECT_EQ(loop.timeUntilWork(), std::nullopt);  // only outside input can bring work now
}

TEST_F(Loop, ACloseRequestedInsideNestedWaitsRunsTheHandlerOnceAndUnwindsEveryWait) {
  std::vector<std::string> log;
  loop.setCloseHandler([&] {
    log.push_back("close");
    loop.processMessages();  // the handler may still let due work run
  });
  loop.addTimer("TimerOcr", 100ms, true, [&] { log.push_back("tick"); });
  bool outerLeft = false;
  // An outer handler waits for ever; inside its wait a second one waits too; the close comes from
  // the idle hook, as the window delivers it, and a click queued behind it never runs.
  loop.post([&] {
    loop.post([&] {
      loop.post([&] { log.push_back("queued click"); });
      loop.requestClose();
      loop.requestClose();
      log.push_back("after close");  // the requester itself returns; its next wait throws
      loop.runUntil([] { return false; }, 1h);
      log.push_back("inner wait returned");
    });
    loop.runUntil([] { return false; }, 1h);
    outerLeft = true;
  });
  EXPECT_THROW(loop.yield(), LoopClosed);
  EXPECT_FALSE(outerLeft);
  EXPECT_EQ(log, (std::vector<std::string>{"close", "after close"}));
  EXPECT_TRUE(loop.closed());
  EXPECT_THROW(loop.processMessages(), LoopClosed);
  EXPECT_THROW(loop.advance(1s), LoopClosed);
}

}  // namespace
}  // namespace korvex::scene
