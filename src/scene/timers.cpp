/*
 * Keeps named repeating timers and turns due ones into queued ticks. A caller asks nextDeadline()
 * how long it may wait, then postDue() hands one callback per due timer to the given post
 * function. A timer has at most one live tick queued at a time. Each restart or switch-off raises
 * an arming count, and a callback carrying an older count does nothing when it runs.
 */
#include "scene/timers.h"

#include <algorithm>
#include <stdexcept>

namespace korvex::scene {
namespace {

void checkInterval(const std::string& name, std::chrono::milliseconds interval) {
  if (interval.count() <= 0) {
    throw std::invalid_argument("scene: timer '" + name + "' needs a positive interval, got " +
                                std::to_string(interval.count()) + " ms");
  }
}

}  // namespace

Timer::Timer(const Clock& clock, std::string name, std::chrono::milliseconds interval, Event onTimerFn)
    : onTimer(std::move(onTimerFn)), clock_(clock), name_(std::move(name)), interval_(interval) {}

// Clearing the queued flag lets the restarted timer queue a new tick while an outdated one is
// still waiting to be discarded.
void Timer::rearm() {
  ++arming_;
  tickQueued_ = false;
  next_ = clock_.now() + interval_;
}

void Timer::setEnabled(bool on) {
  // Enabling a timer that is already on must not restart its period.
  if (on == enabled_) return;
  enabled_ = on;
  rearm();
}

void Timer::setInterval(std::chrono::milliseconds interval) {
  checkInterval(name_, interval);
  interval_ = interval;
  // A running timer starts a full new interval from now; a stopped one just keeps the value until
  // it is enabled.
  if (enabled_) rearm();
}

Timer& TimerSet::add(std::string name, std::chrono::milliseconds interval, bool enabled, Event onTimer) {
  if (name.empty()) throw std::invalid_argument("scene: a timer needs a name");
  if (find(name) != nullptr)
    throw std::invalid_argument("scene: a timer named '" + name + "' already exists");
  checkInterval(name, interval);
  timers_.push_back(std::unique_ptr<Timer>(new Timer(clock_, std::move(name), interval, std::move(onTimer))));
  Timer& timer = *timers_.back();
  timer.setEnabled(enabled);
  return timer;
}

Timer* TimerSet::find(std::string_view name) const {
  for (const auto& t : timers_) {
    if (t->name() == name) return t.get();
  }
  return nullptr;
}

Timer& TimerSet::at(std::string_view name) const {
  Timer* timer = find(name);
  if (timer == nullptr) throw std::invalid_argument("scene: no timer named '" + std::string(name) + "'");
  return *timer;
}

std::optional<Duration> TimerSet::nextDeadline() const {
  std::optional<Duration> next;
  for (const auto& t : timers_) {
    // A timer whose tick is still queued sets no deadline, or the caller would be woken for a tick
    // that cannot be posted yet.
    if (t->enabled_ && !t->tickQueued_ && (!next || t->next_ < *next)) next = t->next_;
  }
  return next;
}

bool TimerSet::postDue(Duration now, const PostFn& post) {
  // Collected and sorted before any deadline moves, because the sort compares the old ones.
  std::vector<Timer*> due;
  for (const auto& t : timers_) {
    if (t->enabled_ && !t->tickQueued_ && t->next_ <= now) due.push_back(t.get());
  }
  // Earliest first; creation order among equals (stable sort).
  std::stable_sort(due.begin(), due.end(),
                   [](const Timer* a, const Timer* b) { return a->next_ < b->next_; });
  for (Timer* t : due) {
    t->tickQueued_ = true;
    // Stepping from the old deadline avoids drift. With a 100 ms interval and a deadline of 1000,
    // a call at 1050 gives 1100, but a call at 1250 gives 1350.
    t->next_ += t->interval_;
    if (t->next_ <= now) t->next_ = now + t->interval_;  // fell behind: no burst of catch-up ticks
    post([t, arming = t->arming_] {
      if (t->arming_ != arming) return;  // switched off or restarted since this tick was queued
      // Cleared before the handler runs, so the timer counts towards the next deadline again
      // whatever the handler does.
      t->tickQueued_ = false;
      if (!t->enabled_) return;
      const Event handler = t->onTimer;  // a handler may replace onTimer while it runs
      if (handler) handler();
    });
  }
  return !due.empty();
}

}  // namespace korvex::scene
