#include "scene/event_loop.h"

#include <algorithm>
#include <stdexcept>

namespace korvex::scene {
namespace {

// More rounds than this at one instant means handlers keep posting events forever.
constexpr int kMaxRoundsPerInstant = 100000;

}  // namespace

EventLoop::EventLoop(Clock& clock, Duration frameStep)
    : clock_(clock), timers_(clock), animations_(frameStep), post_([this](Event e) { post(std::move(e)); }) {
  if (frameStep.count() <= 0) throw std::invalid_argument("scene: the frame step must be positive");
}

void EventLoop::post(Event event) {
  if (!event) throw std::invalid_argument("scene: posted an empty event");
  queue_.push_back(Queued{nextSeq_++, std::move(event)});
}

void EventLoop::postInput(Event event) {
  if (!event) throw std::invalid_argument("scene: posted an empty event");
  inputs_.push_back(Queued{nextSeq_++, std::move(event)});
}

bool EventLoop::runDue() {
  if (closed_) throw LoopClosed();
  const Duration t = clock_.now();
  bool worked = animations_.step(t, post_);
  worked = timers_.postDue(t, post_) || worked;
  const std::uint64_t limit = nextSeq_;
  // Nested yields inside a handler pop from the same queues, so look again at the fronts each
  // time. The two queues run in the order things were posted; too deep for input, the input stays
  // where it is and the other events run.
  const bool inputHeld = depth_ >= kMaxInputDepth;
  while (true) {
    const bool eventDue = !queue_.empty() && queue_.front().seq < limit;
    const bool inputDue = !inputHeld && !inputs_.empty() && inputs_.front().seq < limit &&
                          (!eventDue || inputs_.front().seq < queue_.front().seq);
    if (!eventDue && !inputDue) break;
    std::deque<Queued>& from = inputDue ? inputs_ : queue_;
    Event event = std::move(from.front().event);
    from.pop_front();
    worked = true;
    ++depth_;
    try {
      event();
    } catch (...) {
      --depth_;
      throw;
    }
    --depth_;
    if (closed_) throw LoopClosed();  // the event closed the loop: no handler goes on after it
  }
  return worked;
}

void EventLoop::runAllDue() {
  for (int round = 0; runDue(); ++round) {
    if (round == kMaxRoundsPerInstant) {
      throw std::runtime_error("scene: events keep posting events without time passing");
    }
  }
}

std::optional<Duration> EventLoop::nextDeadline() const {
  const auto a = animations_.nextDeadline();
  const auto t = timers_.nextDeadline();
  if (a && t) return std::min(*a, *t);
  return a ? a : t;
}

std::optional<Duration> EventLoop::timeUntilWork() const {
  if (hasPendingEvents()) return Duration{0};
  const auto next = nextDeadline();
  if (!next) return std::nullopt;
  return std::max(Duration{0}, *next - clock_.now());
}

Duration EventLoop::idleDeadline() const {
  const auto next = nextDeadline();
  return next ? *next : clock_.now() + frameStep();
}

void EventLoop::idleUntil(Duration deadline) {
  const Duration now = clock_.now();
  if (deadline <= now) return;
  if (idleWait_ && idleWait_(deadline - now)) return;
  if (closed_) throw LoopClosed();  // closed during the wait: no sleeping out the rest of it
  clock_.waitUntil(deadline);
}

void EventLoop::requestClose() {
  if (closing_) return;
  closing_ = true;
  queue_.clear();  // clicks and ticks that were waiting: the window is going
  inputs_.clear();
  if (onClose_) {
    const Event onClose = onClose_;
    onClose();
  }
  closed_ = true;
}

void EventLoop::yield() {
  if (runDue()) return;
  idleUntil(idleDeadline());
  runDue();
}

void EventLoop::advance(Duration span) {
  if (span.count() < 0) throw std::invalid_argument("scene: cannot advance by a negative time");
  const Duration target = clock_.now() + span;
  while (true) {
    runAllDue();
    if (clock_.now() >= target) return;
    const auto next = nextDeadline();
    idleUntil(next ? std::min(*next, target) : target);
  }
}

bool EventLoop::runUntil(const std::function<bool()>& done, Duration timeout) {
  const Duration deadline = clock_.now() + timeout;
  while (!done()) {
    if (clock_.now() >= deadline) return false;
    if (!runDue()) {
      idleUntil(std::min(idleDeadline(), deadline));
      runDue();
    }
  }
  return true;
}

Timer& EventLoop::addTimer(std::string name, std::chrono::milliseconds interval, bool enabled,
                           Event onTimer) {
  return timers_.add(std::move(name), interval, enabled, std::move(onTimer));
}

void EventLoop::animate(float& target, float stop, Duration length, Event onFinish, std::string label) {
  animations_.start(target, stop, length, std::move(onFinish), clock_.now(), post_, std::move(label));
}

}  // namespace korvex::scene
