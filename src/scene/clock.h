// The event loop's time source: the real steady clock for the program, a virtual clock for tests.
// A clock tells the time and waits until a deadline; it schedules nothing itself.
#pragma once

#include <chrono>

namespace korvex::scene {

// Time since the clock started.
using Duration = std::chrono::nanoseconds;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Duration now() const = 0;
  // Called by the event loop only when it has nothing to do before `deadline`: the real clock
  // sleeps until then, the virtual clock jumps there at once. Never moves time backwards.
  virtual void waitUntil(Duration deadline) = 0;
};

class SteadyClock final : public Clock {
 public:
  SteadyClock() : start_(std::chrono::steady_clock::now()) {}
  Duration now() const override;
  void waitUntil(Duration deadline) override;

 private:
  std::chrono::steady_clock::time_point start_;
};

// Starts at 0 and moves only when the loop waits: a test of a 2 s animation takes microseconds.
class VirtualClock final : public Clock {
 public:
  Duration now() const override { return now_; }
  void waitUntil(Duration deadline) override {
    if (deadline > now_) now_ = deadline;
  }

 private:
  Duration now_{0};
};

}  // namespace korvex::scene
