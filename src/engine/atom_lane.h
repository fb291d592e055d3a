// A second thread for long replays. An atom's own course over a replay (its scoring, 4x4's groups,
// its stake rule and credit) depends on the overall bet only through the restart at a new overall
// maximum, so a lane runs some atoms over the history ahead of the overall, on an engine of its
// own, and publishes per spin what the overall reads of them. At a new overall maximum the lane
// starts again from that spin with fresh atoms, as the replay does. Internal to the engine.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "engine.h"
#include "lane_worker.h"

namespace korvex {

// What the overall reads of one lane atom at one spin.
struct LaneAtom {
  int creMax = 0;  // after this spin's scoring
  int sleepA = 0;
  bool alwaysRun = false;
  bool staked = false;              // it placed chips that passed its stop-loss
  std::uint64_t numbers = 0;        // where those chips are
  std::array<int, kNumbers> chips;  // in the order of `numbers`; only as many as it has
};

struct LaneSpin {
  std::array<LaneAtom, cAtoms_click> atoms;
};

class AtomLane {
 public:
  // 4x4, G-17, Math-2, Pre-clos and DCold: about half the work. None of them is ever an
  // always-bet atom, so the overall needs no proposal lists from the lane.
  static constexpr std::uint32_t kSlots = 0b1011100001;
  // Histories shorter than this replay on one thread: starting a thread costs more than it saves.
  static constexpr int kMinimumSpins = 2000;

  // Starts running spins 0 .. last - 1 of `main`'s replay (pass main_prohod as processCALC got it).
  AtomLane(Engine& main, LaneWorker& worker, int main_prohod, int last);
  ~AtomLane();
  AtomLane(const AtomLane&) = delete;
  AtomLane& operator=(const AtomLane&) = delete;

  // A new overall maximum at `spin`: the atoms start afresh there.
  void restartAt(int spin);
  // What the lane published for `spin`, once it has.
  const LaneSpin& waitFor(int spin);
  // The overall is done with `spin`: its place may be reused.
  void release(int spin);
  // Waits for the lane and moves its atoms' records (and what the replay keeps beside them) into
  // `main`.
  void finishInto(Engine& main);

 private:
  static constexpr int kAhead = 256;  // spins the lane may run ahead of the overall
  const IntList& selectionAt(int spin) const;
  void start(int from, bool afresh);
  void run(int from, bool afresh);
  void stop();

  Engine& main_;  // read, but for the proposal table entries of the lane's kinds
  const int mainPass_;
  const int last_;
  const IntList selection_;  // ar_AtomsTMP as the replay started
  std::vector<LaneSpin> published_;
  // Each on a cache line of its own: one thread writes it, the other reads it, every spin.
  alignas(64) std::atomic<int> done_{0};      // spins published
  alignas(64) std::atomic<int> released_{0};  // spins the overall is done with
  alignas(64) std::atomic<bool> failed_{false};
  int seenDone_ = 0;  // the overall's last look at done_
  std::exception_ptr error_;
  LaneWorker& worker_;
  std::atomic<bool> stopping_{false};
};

}  // namespace korvex
