// The single-threaded event loop: a queue of events, the timers and float animations, all on one
// clock. Handlers may yield (process pending events re-entrantly). It knows nothing of windows.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "scene/animations.h"
#include "scene/clock.h"
#include "scene/timers.h"

namespace korvex::scene {

// Thrown out of every wait of a closed loop (yield, runUntil, advance, processMessages): it unwinds the
// handlers that wait inside one another back to the loop's owner, which then ends the program.
class LoopClosed : public std::exception {
 public:
  const char* what() const noexcept override { return "scene: the event loop was closed"; }
};

// How the loop idles when it has nothing to do. The window installs one that waits for OS input for
// at most `timeout` and posts what arrives. It returns true when input ended the wait early; on
// false the loop lets its clock wait out the rest of the timeout (for the real clock normally
// nothing is left; the virtual clock jumps). Without a hook only the clock waits.
using IdleWait = std::function<bool(Duration timeout)>;

class EventLoop {
 public:
  static constexpr Duration kFrameStep = std::chrono::milliseconds(16);

  explicit EventLoop(Clock& clock, Duration frameStep = kFrameStep);
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  Clock& clock() const { return clock_; }
  Duration now() const { return clock_.now(); }

  // Queues an event; it runs in a later yield, after the events queued before it.
  void post(Event event);
  bool hasPendingEvents() const { return !queue_.empty() || !inputs_.empty(); }

  // Queues the user's input (a press, a release): like post(), except that a wait nested more
  // than kMaxInputDepth events deep leaves it queued, and it runs, in order, once the handlers
  // above have returned. Timer ticks, animation steps and other events still run at any depth,
  // so every wait can end. Without the bound a user who clicks through handlers that wait (a
  // report that gets no answer, a calibration, a placement) nests them without end and
  // overflows the stack.
  static constexpr int kMaxInputDepth = 48;
  void postInput(Event event);
  bool hasPendingInput() const { return !inputs_.empty(); }
  // Events running now, one inside the wait of another (0 between events).
  int depth() const { return depth_; }

  // Runs what is due now: animation frames, timer ticks, then the events pending when the call began
  // (not those they post; a handler may itself yield and process the rest). If none of that found
  // anything to do, idles until the next timer tick or animation step (one frame when nothing is
  // scheduled) and runs what became due. With the virtual clock the idle is a jump in time, so a
  // loop `while (!done) yield();` progresses without sleeping; with the real clock it sleeps
  // (or waits in the IdleWait) instead of spinning.
  void yield();

  // Runs what is due now and the events pending at the call, and returns without idling: the
  // program's "process pending window events" inside a handler that is not waiting for something.
  void processMessages() { runDue(); }

  // Runs the loop for `span` of clock time: every timer tick, animation step and event due until
  // then, in time order, including events posted by handlers along the way. With the virtual clock
  // it returns at once with time advanced by exactly `span`.
  void advance(Duration span);

  // Yields until `done()` holds or `timeout` of clock time has passed; returns done().
  bool runUntil(const std::function<bool()>& done, Duration timeout);

  // Timers (see timers.h).
  Timer& addTimer(std::string name, std::chrono::milliseconds interval, bool enabled, Event onTimer);
  Timer& timer(std::string_view name) const { return timers_.at(name); }

  // Float animations (see animations.h): from the current value of `target` to `stop` in `length`.
  void animate(float& target, float stop, Duration length, Event onFinish = {}, std::string label = {});
  bool isAnimating(const float& target) const { return animations_.isRunning(target); }
  std::size_t animationCount() const { return animations_.size(); }
  Duration frameStep() const { return animations_.frameStep(); }

  // For a window's own main loop: the earliest timer tick or animation step (nullopt when nothing is
  // scheduled), and how long the loop may sleep before it has work (zero when events are pending,
  // nullopt when only outside input can bring work).
  std::optional<Duration> nextDeadline() const;
  std::optional<Duration> timeUntilWork() const;
  // The two parts of nextDeadline(): the earliest timer tick and the earliest animation step.
  std::optional<Duration> nextTimerTick() const { return timers_.nextDeadline(); }
  std::optional<Duration> nextAnimationStep() const { return animations_.nextDeadline(); }

  void setIdleWait(IdleWait wait) { idleWait_ = std::move(wait); }

  // Closing, as the window manager's close button asks for it. requestClose() drops the events not
  // yet run, runs the close handler at once (it may still let due timers and animations run), then
  // closes the loop: from then on every wait throws LoopClosed, wherever it is nested. A second
  // request does nothing.
  void setCloseHandler(Event onClose) { onClose_ = std::move(onClose); }
  void requestClose();
  bool closed() const { return closed_; }

 private:
  struct Queued {
    std::uint64_t seq;
    Event event;
  };

  bool runDue();     // one round: animations, timers, then the events pending at its start
  void runAllDue();  // rounds until nothing is left at the current time
  void idleUntil(Duration deadline);
  Duration idleDeadline() const;

  Clock& clock_;
  std::deque<Queued> queue_;
  std::uint64_t nextSeq_ = 0;
  TimerSet timers_;
  AnimationSet animations_;
  PostFn post_;
  IdleWait idleWait_;
  Event onClose_;
  bool closing_ = false;
  bool closed_ = false;
  int depth_ = 0;
  std::deque<Queued> inputs_;  // the user's input (postInput), in the same order as queue_
};

}  // namespace korvex::scene
