// The user's input and waits nested in one another: input runs inside a handler's wait, but no
// deeper than EventLoop::kMaxInputDepth; deeper input waits, in order, until the handlers above
// have returned, while timers keep ticking at any depth so every wait can end.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "scene/clock.h"
#include "scene/event_loop.h"

namespace korvex::scene {
namespace {

using namespace std::chrono_literals;

TEST(InputDepth, InputThatWaitsNestsNoDeeperThanTheBoundAndAllOfItRunsInOrder) {
  VirtualClock clock;
  EventLoop loop{clock};
  // A ticker that ends every wait after a while, as a reply or a capture would.
  bool released = false;
  int ticks = 0;
  loop.addTimer("release", 100ms, true, [&] {
    ++ticks;
    if (ticks == 50) released = true;
  });
  // Every input waits until released, as a handler waiting for its server does; far more of them
  // than the bound (without it they would nest 5,000 deep).
  constexpr int kInputs = 5000;
  std::vector<int> order;
  int deepest = 0;
  for (int i = 0; i < kInputs; ++i) {
    loop.postInput([&, i] {
      deepest = std::max(deepest, loop.depth());
      order.push_back(i);
      while (!released) loop.yield();
    });
  }
  EXPECT_TRUE(loop.hasPendingInput());
  loop.advance(10s);
  EXPECT_FALSE(loop.hasPendingInput());
  EXPECT_EQ(deepest, EventLoop::kMaxInputDepth);
  ASSERT_EQ(order.size(), static_cast<std::size_t>(kInputs));
  for (int i = 0; i < kInputs; ++i) ASSERT_EQ(order[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(loop.depth(), 0);
}

TEST(InputDepth, EventsOtherThanInputStillRunAtTheBound) {
  VirtualClock clock;
  EventLoop loop{clock};
  int depthSeen = -1;
  bool innerRan = false;
  // A chain of inputs up to the bound, the innermost waiting for an event posted behind held input.
  std::function<void(int)> nest = [&](int level) {
    if (level < EventLoop::kMaxInputDepth) {
      loop.postInput([&, level] { nest(level + 1); });
      while (!innerRan) loop.yield();
      return;
    }
    loop.postInput([] {});
    loop.post([&] {
      depthSeen = loop.depth();
      innerRan = true;
    });
    while (!innerRan) loop.yield();
  };
  loop.postInput([&] { nest(1); });
  loop.advance(1s);
  EXPECT_TRUE(innerRan);
  EXPECT_EQ(depthSeen, EventLoop::kMaxInputDepth + 1);
  EXPECT_FALSE(loop.hasPendingInput());
}

TEST(InputDepth, AHandlerThatThrowsLeavesTheDepthAsItWas) {
  VirtualClock clock;
  EventLoop loop{clock};
  loop.postInput([] { throw std::runtime_error("handler failed"); });
  EXPECT_THROW(loop.processMessages(), std::runtime_error);
  EXPECT_EQ(loop.depth(), 0);
  bool ran = false;
  loop.postInput([&] { ran = loop.depth() == 1; });
  loop.processMessages();
  EXPECT_TRUE(ran);
}

TEST(InputDepth, ACloseDropsHeldInput) {
  VirtualClock clock;
  EventLoop loop{clock};
  loop.postInput([] {});
  EXPECT_TRUE(loop.hasPendingInput());
  loop.requestClose();
  EXPECT_FALSE(loop.hasPendingInput());
  EXPECT_FALSE(loop.hasPendingEvents());
}

}  // namespace
}  // namespace korvex::scene
