/*
 * Passes one job at a time to a kept thread; busy_ spans the time from post until the job has
 * returned, and one condition variable wakes both sides.
 */
#include "lane_worker.h"

#include "engine.h"

namespace korvex {

LaneWorker::LaneWorker() : thread_([this] { loop(); }) {}

LaneWorker::~LaneWorker() {
  {
    std::unique_lock lock(mutex_);
    // Lets a posted job finish first, because the loop checks quit_ before taking a job.
    changed_.wait(lock, [this] { return !busy_; });
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void LaneWorker::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    job_ = std::move(job);
    busy_ = true;
  }
  changed_.notify_all();
}

void LaneWorker::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
}

void LaneWorker::loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || quit_; });
    if (quit_) return;
    std::function<void()> job = std::move(job_);
    // Unlocked so the mutex is not held while the job runs.
    lock.unlock();
    job();  // jobs catch what they throw
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace korvex
