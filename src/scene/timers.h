// Timers: an interval, an enabled flag and a callback that fires every interval while enabled.
// A timer only posts its tick into the event loop's queue; it never runs code on its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scene/clock.h"

namespace korvex::scene {

using Event = std::function<void()>;
using PostFn = std::function<void(Event)>;

class Timer {
 public:
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  const std::string& name() const { return name_; }
  std::chrono::milliseconds interval() const { return interval_; }
  bool enabled() const { return enabled_; }

  // Switching on starts a fresh interval from now. Switching off (or on again) also drops a tick that
  // is queued but not yet handled. Setting the current value again changes nothing.
  void setEnabled(bool on);
  // The interval must be positive (std::invalid_argument otherwise); a running timer restarts its count.
  void setInterval(std::chrono::milliseconds interval);

  Event onTimer;  // called once per tick; empty: the tick is ignored

 private:
  friend class TimerSet;
  Timer(const Clock& clock, std::string name, std::chrono::milliseconds interval, Event onTimer);
  void rearm();

  const Clock& clock_;
  std::string name_;
  std::chrono::milliseconds interval_;
  bool enabled_ = false;
  Duration next_{0};          // due time of the next tick while enabled
  std::uint64_t arming_ = 0;  // changes whenever the schedule restarts; stale ticks carry an old value
  bool tickQueued_ = false;   // a tick of the current arming waits in the queue: post no second one
};

// The event loop's timers. Timers live as long as the set; references to them stay valid.
class TimerSet {
 public:
  explicit TimerSet(const Clock& clock) : clock_(clock) {}

  // Names are unique and non-empty; bad input throws std::invalid_argument.
  Timer& add(std::string name, std::chrono::milliseconds interval, bool enabled, Event onTimer);
  Timer* find(std::string_view name) const;
  Timer& at(std::string_view name) const;  // throws std::invalid_argument when absent

  // The earliest due time among enabled timers with no tick waiting in the queue.
  std::optional<Duration> nextDeadline() const;
  // Posts a tick for every timer due at `now` (earliest due first) and schedules its next one;
  // returns whether any tick was posted.
  bool postDue(Duration now, const PostFn& post);

 private:
  const Clock& clock_;
  std::vector<std::unique_ptr<Timer>> timers_;
};

}  // namespace korvex::scene
