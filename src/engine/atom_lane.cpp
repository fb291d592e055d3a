#include "atom_lane.h"

#include <bit>

#include "replay_step.h"

namespace korvex {

AtomLane::AtomLane(Engine& main, LaneWorker& worker, int main_prohod, int last)
    : main_(main),
      mainPass_(main_prohod),
      last_(last),
      selection_(main.ar_AtomsTMP),
      published_(static_cast<std::size_t>(kAhead)),
      worker_(worker) {
  start(0, false);
}

AtomLane::~AtomLane() {
  stop();
}

void AtomLane::stop() {
  stopping_.store(true, std::memory_order_release);
  worker_.wait();
}

// The atom set in play at `spin`, as the replay's own loop leaves ar_AtomsTMP then.
const IntList& AtomLane::selectionAt(int spin) const {
  const auto& rows = main_.ar_AtomsBestComb;
  if (mainPass_ != 1 || rows.empty()) return selection_;
  return rows[static_cast<std::size_t>(std::min(spin, static_cast<int>(rows.size()) - 1))];
}

void AtomLane::start(int from, bool afresh) {
  done_.store(from, std::memory_order_release);
  released_.store(from, std::memory_order_release);
  seenDone_ = from;
  stopping_.store(false, std::memory_order_release);
  worker_.post([this, from, afresh] { run(from, afresh); });
}

void AtomLane::restartAt(int spin) {
  stop();
  start(spin, true);
}

const LaneSpin& AtomLane::waitFor(int spin) {
  for (int idle = 0; seenDone_ <= spin; ++idle) {
    seenDone_ = done_.load(std::memory_order_acquire);
    if (seenDone_ > spin) break;
    if (failed_.load(std::memory_order_acquire)) std::rethrow_exception(error_);
    if (idle > 64) std::this_thread::yield();
  }
  return published_[static_cast<std::size_t>(spin % kAhead)];
}

// Released in steps of a quarter of the lead, so the lane seldom has to look across cores.
void AtomLane::release(int spin) {
  if ((spin + 1) % (kAhead / 4) == 0) released_.store(spin + 1, std::memory_order_release);
}

void AtomLane::finishInto(Engine& main) {
  worker_.wait();
  if (failed_.load(std::memory_order_acquire)) std::rethrow_exception(error_);
  for (std::size_t t = 0; t < cAtoms_click; ++t) {
    if (((kSlots >> t) & 1U) == 0) continue;
    // Swapped, so the lane's next replay reuses the room of the records it hands over.
    std::swap(main.Atom_DB[t], worker_.scratch->Atom_DB[t]);
    main.stakeCarry_[t] = worker_.scratch->stakeCarry_[t];
    main.recalledSet_[t] = worker_.scratch->recalledSet_[t];
  }
}

// The lane's job: for each spin, what the replay's loop does for the lane's atoms, on the scratch
// engine, which reads and keeps proposals in the main engine's table (its own kinds only).
void AtomLane::run(int from, bool afresh) {
  try {
    if (!worker_.scratch) worker_.scratch = std::make_unique<Engine>();
    Engine& e = *worker_.scratch;
    if (from == 0) {
      e.flag_StopWin = main_.flag_StopWin;
      e.flag_Angry = main_.flag_Angry;
      e.fl_Expert = main_.fl_Expert;
      e.trimDebugWork = main_.trimDebugWork;
      e.reuseStepSummaries = main_.reuseStepSummaries;
      e.kinds_ = main_.kinds_;
      e.proposalSource_ = &main_.proposals_;  // the lane keeps its own atoms' kinds there
      e.replaying_ = true;
      e.cur_atom = -1;  // the lane's atoms never see the single-atom switch: it only adds debug text
    }
    const std::span<const int> history(main_.ar_Stat);
    const int n = static_cast<int>(history.size());
    // Fresh atoms at the start and at a new overall maximum (their lists keep their room).
    if (afresh || from == 0) e.initAtoms(-1);
    HistoryWalk walk;
    for (int s = 0; s < from; ++s) walk.advance(history, s);
    IntList prognoz;
    prognoz.reserve(64);
    int seenReleased = from;
    for (int s = from; s < last_; ++s) {
      for (int idle = 0; s - seenReleased >= kAhead; ++idle) {
        seenReleased = released_.load(std::memory_order_acquire);
        if (s - seenReleased < kAhead) break;
        if (stopping_.load(std::memory_order_acquire)) return;
        if (idle > 64) std::this_thread::yield();
      }
      if (stopping_.load(std::memory_order_acquire)) return;
      walk.advance(history, s);

      e.tekLen_ = (afresh && s == from) ? 0 : s + 1;
      e.ar_AtomsTMP = selectionAt(s);
      e.SetAtomsTable();
      for (std::size_t t = 0; t < cAtoms_click; ++t) {
        if (((kSlots >> t) & 1U) == 0) e.Atoms[t].ready = false;
      }
      e.ar_BetsAlways.clear();
      e.sosedi_red.clear();

      Engine::Spin sp = Engine::Spin::at(history, s, walk);
      sp.keepsDebug = false;
      sp.keepsOverallHistory = false;
      sp.keepsAtomHistory = Engine::historyKept(s, n, selectionAt(s + 1));

      e.scoreAtoms(sp);
      LaneSpin& out = published_[static_cast<std::size_t>(s % kAhead)];
      for (std::size_t t = 0; t < cAtoms_click; ++t) {
        if (((kSlots >> t) & 1U) == 0) continue;
        const tAtom_DB& a = e.Atom_DB[t];
        out.atoms[t].creMax = a.cre_max;
        out.atoms[t].sleepA = a.sleepA;
        out.atoms[t].alwaysRun = a.always_run;
        out.atoms[t].staked = false;
      }
      if (e.tekLen_ == s + 1) {
        sp.setHistory(history.first(static_cast<std::size_t>(s) + 1), walk);
      } else {
        sp.setHistory(history.first(0));
      }
      for (int m = 0; m < cAtoms_click; ++m) {
        const auto t = static_cast<std::size_t>(m);
        if (!e.Atoms[t].ready) continue;
        if (!e.playAtom(m, sp, prognoz)) continue;
        const tAtom_DB& atom = e.Atom_DB[t];
        const Engine::StakeCarry& carry = e.stakeCarry_[t];
        LaneAtom& la = out.atoms[t];
        la.staked = carry.staked != 0;
        if (la.staked) {
          la.numbers = carry.rxBits;
          std::size_t k = 0;
          for (std::uint64_t rest = carry.rxBits; rest != 0; rest &= rest - 1) {
            la.chips[k++] = atom.bet_money_ar[static_cast<std::size_t>(std::countr_zero(rest))];
          }
        }
      }
      done_.store(s + 1, std::memory_order_release);
    }
  } catch (...) {
    error_ = std::current_exception();
    failed_.store(true, std::memory_order_release);
  }
}

}  // namespace korvex
