// The thread an engine keeps for the atom lane of its long replays. A thread started for each
// replay begins beside the thread that starts it and may share its core for the whole replay,
// which costs more than it saves; a kept thread stays where the system has placed it.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace korvex {

class Engine;

class LaneWorker {
 public:
  LaneWorker();
  ~LaneWorker();
  LaneWorker(const LaneWorker&) = delete;
  LaneWorker& operator=(const LaneWorker&) = delete;

  // Runs `job` on the thread. The job before it must have returned (wait()).
  void post(std::function<void()> job);
  // Waits until the posted job has returned.
  void wait();

  // The engine the lane runs its atoms on, kept with the thread so its records keep their room.
  // Only the jobs and, between jobs, the replay that posts them touch it.
  std::unique_ptr<Engine> scratch;

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> job_;
  bool busy_ = false;
  bool quit_ = false;
  std::thread thread_;  // last: it starts once the members above exist
};

// An engine's kept worker, made when first needed. A copy of an engine starts without one.
struct LaneWorkerSlot {
  std::unique_ptr<LaneWorker> worker;
  LaneWorkerSlot() = default;
  LaneWorkerSlot(const LaneWorkerSlot&) {}
  LaneWorkerSlot& operator=(const LaneWorkerSlot&) { return *this; }
  LaneWorkerSlot(LaneWorkerSlot&&) noexcept = default;
  LaneWorkerSlot& operator=(LaneWorkerSlot&&) noexcept = default;
  ~LaneWorkerSlot() = default;
};

}  // namespace korvex
