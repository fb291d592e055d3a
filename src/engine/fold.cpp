// Keeping the replay. The state after spin k follows from the state after spin k - 1, spin k, its
// atom set and the switches alone, so processCALC keeps the state after the newest spin and runs
// only the steps the changes since its last call require: one for a new spin or a new atom set of
// the newest spin, none for an undo, every one for a switch change or a new game. States saved
// after the last few spins and after every kSnapshotSpacing-th one let it step back; each trial pass's atom
// set keeps a replay of its own. Sections: saving and restoring states; folds; processCALC.
#include <algorithm>
#include <limits>
#include <type_traits>
#include <utility>

#include "replay_step.h"

namespace korvex {

// ---- Saving and restoring states --------------------------------------------------------------

namespace {
// The parts that hold growing lists.
template <typename Part>
constexpr bool kIsRecord = std::is_same_v<std::remove_cvref_t<Part>, tAtom_DB> ||
                           std::is_same_v<std::remove_cvref_t<Part>, tBets_OVERALL>;
}  // namespace

template <typename F>
void Engine::eachStatePart(State& st, F&& f) {
  for (std::size_t t = 0; t < cAtoms_click; ++t) f(Atom_DB[t], st.atoms[t]);
  f(Bets_OVERALL, st.overall);
  f(ar_BetsAlways, st.betsAlways);
  f(top_Atoms, st.topAtoms);
  f(top_3Atoms, st.top3Atoms);
  f(cTopAtoms, st.cTopAtoms);
  f(allTopAtoms, st.allTopAtoms);
  f(tekWinOverall, st.tekWinOverall);
  f(sosedi_red, st.sosedi_red);
  f(debuginfo, st.debuginfo);
  f(ch_kill, st.ch_kill);
  f(arStreet, st.arStreet);
  f(cur_atom, st.cur_atom);
  f(walk_, st.walk);
  f(tekLen_, st.tekLen);
  f(marks_, st.marks);
}

void Engine::capture(Snapshot& snap, int spins, bool shown) {
  snap.spins = spins;
  snap.shown = shown;
  snap.epoch = retired_.size();
  std::size_t record = 0;
  eachStatePart(snap.state, [&](auto& live, auto& kept) {
    if constexpr (kIsRecord<decltype(live)>) {
      // The growing lists stay in the live record; their lengths stand for them.
      snap.dynamicsLength[record] = live.dynamics_ar.size();
      snap.wlLength[record++] = live.WL.length();
      IntList dynamics = std::move(live.dynamics_ar);
      OutcomeStrips wl = std::move(live.WL);
      kept = live;
      live.dynamics_ar = std::move(dynamics);
      live.WL = std::move(wl);
    } else {
      kept = live;
    }
  });
}

bool Engine::restore(Snapshot& snap) {
  if (snap.spins < 0 || snap.epoch > retired_.size()) return false;
  // The atoms' lists as they were when it was saved: the live ones, or those a new overall
  // maximum retired since. Each must still reach the saved length.
  const bool sameEpoch = snap.epoch == retired_.size();
  for (std::size_t t = 0; t < cAtoms_click; ++t) {
    const IntList& dynamics = sameEpoch ? Atom_DB[t].dynamics_ar : retired_[snap.epoch].dynamics[t];
    const OutcomeStrips& wl = sameEpoch ? Atom_DB[t].WL : retired_[snap.epoch].WL[t];
    if (dynamics.size() < snap.dynamicsLength[t] || wl.length() < snap.wlLength[t]) return false;
  }
  if (Bets_OVERALL.dynamics_ar.size() < snap.dynamicsLength[cAtoms_click] ||
      Bets_OVERALL.WL.length() < snap.wlLength[cAtoms_click]) {
    return false;
  }
  if (!sameEpoch) {
    AtomLists& lists = retired_[snap.epoch];
    for (std::size_t t = 0; t < cAtoms_click; ++t) {
      Atom_DB[t].dynamics_ar = std::move(lists.dynamics[t]);
      Atom_DB[t].WL = std::move(lists.WL[t]);
    }
    retired_.resize(snap.epoch);
  }
  std::size_t record = 0;
  eachStatePart(snap.state, [&](auto& live, const auto& kept) {
    if constexpr (kIsRecord<decltype(live)>) {
      IntList dynamics = std::move(live.dynamics_ar);
      OutcomeStrips wl = std::move(live.WL);
      live = kept;
      dynamics.resize(snap.dynamicsLength[record]);
      wl.truncate(snap.wlLength[record++]);
      live.dynamics_ar = std::move(dynamics);
      live.WL = std::move(wl);
    } else {
      live = kept;
    }
  });
  forgetCarries();
  return true;
}

void Engine::forgetCarries() {
  // What the carries knew belongs to the state left behind.
  stakeCarry_.fill(StakeCarry{});
  recalledSet_.fill(RecalledSet{});
  overallCarry_ = OverallCarry{};
}

void Engine::resetState() {
  State fresh;
  eachStatePart(fresh, [](auto& live, auto& kept) { live = std::move(kept); });
  initAtoms(-1);
  initOVERALL();
  retired_.clear();
  recalledSet_.fill(RecalledSet{});
  overallCarry_ = OverallCarry{};
}

void Engine::swapState(State& other) {
  eachStatePart(other, [](auto& live, auto& kept) {
    using std::swap;
    swap(live, kept);
  });
}

Engine::Snapshot* Engine::bestSnapshot(Fold& f, int limit, int n) const {
  // The latest state after at most `limit` spins; after all n only when it is the shown one.
  auto usable = [&](const Snapshot& s) {
    return s.spins >= 0 && s.spins <= limit && (s.spins < n || s.shown);
  };
  Snapshot* best = nullptr;
  for (Snapshot& s : f.recent) {
    if (usable(s) && (best == nullptr || s.spins > best->spins)) best = &s;
  }
  for (int k = std::min(f.sparseCount, limit / kSnapshotSpacing); k > 0; --k) {
    Snapshot& s = f.sparse[static_cast<std::size_t>(k - 1)];
    if (usable(s)) {
      if (best == nullptr || s.spins > best->spins) best = &s;
      break;
    }
  }
  return best;
}

void Engine::forgetSnapshotsAfter(Fold& f, int spins) {
  for (Snapshot& s : f.recent) {
    if (s.spins > spins) s.spins = -1;
  }
  f.sparseCount = std::min(f.sparseCount, std::max(spins, 0) / kSnapshotSpacing);
}

void Engine::keepSnapshot(Fold& f, int spins, bool shown, bool recent) {
  if (recent) capture(f.recent[static_cast<std::size_t>(spins) % f.recent.size()], spins, shown);
  if (spins > 0 && spins % kSnapshotSpacing == 0 && spins / kSnapshotSpacing == f.sparseCount + 1) {
    if (f.sparse.size() <= static_cast<std::size_t>(f.sparseCount)) f.sparse.emplace_back();
    capture(f.sparse[static_cast<std::size_t>(f.sparseCount++)], spins, shown);
  }
}

// ---- Folds ------------------------------------------------------------------------------------

void Engine::noteChanges(std::size_t changedSpins, std::size_t changedRows) {
  for (Fold& f : folds_) {
    f.unchangedBelow = std::min(f.unchangedBelow, changedSpins);
    if (f.main_prohod == 1) f.unchangedBelow = std::min(f.unchangedBelow, changedRows);
  }
}

Engine::Fold& Engine::foldFor(int main_prohod) {
  if (folds_.empty()) {
    folds_.reserve(kTrialFolds + 1);
    folds_.emplace_back();  // the main replay is always first
  }
  auto sameSwitches = [&](const Fold& f) {
    return f.stopWin == flag_StopWin && f.angry == flag_Angry && f.kinds == kinds_;
  };
  std::size_t index = 0;
  if (main_prohod == 1) {
    Fold& f = folds_[0];
    // Without rows every spin plays the set the call brings.
    const bool setMatters = ar_AtomsBestComb.empty();
    if (!sameSwitches(f) || (setMatters && f.set != rowAtCall_)) {
      // Even the state before the first spin depends on the switches: nothing kept holds.
      f.spins = -1;
      forgetSnapshotsAfter(f, -1);
    }
    if (setMatters) f.set = rowAtCall_;
  } else {
    index = folds_.size();
    for (std::size_t i = 1; i < folds_.size(); ++i) {
      if (folds_[i].set == ar_AtomsTMP && sameSwitches(folds_[i])) index = i;
    }
    if (index == folds_.size()) {
      if (folds_.size() <= kTrialFolds) {
        folds_.emplace_back();
      } else {
        // The set used longest ago makes room, never the one shown.
        index = 0;
        for (std::size_t i = 1; i < folds_.size(); ++i) {
          if (i != shown_ && (index == 0 || folds_[i].lastUse < folds_[index].lastUse)) index = i;
        }
        Fold& old = folds_[index];
        old.spins = -1;
        forgetSnapshotsAfter(old, -1);
        old.parkedRetired.clear();
      }
      folds_[index].set = ar_AtomsTMP;
      folds_[index].unchangedBelow = 0;
    }
  }
  Fold& f = folds_[index];
  f.main_prohod = main_prohod == 1 ? 1 : 0;
  f.stopWin = flag_StopWin;
  f.angry = flag_Angry;
  f.kinds = kinds_;
  f.lastUse = ++useCount_;
  show(index);
  return folds_[index];
}

void Engine::show(std::size_t fold) {
  if (shown_ < folds_.size() && shown_ != fold) {
    Fold& was = folds_[shown_];
    swapState(was.parked);
    retired_.swap(was.parkedRetired);
    Fold& now = folds_[fold];
    swapState(now.parked);
    retired_.swap(now.parkedRetired);
  }
  shown_ = fold;
}

const IntList& Engine::rowOf(int s) const {
  const std::size_t rows = ar_AtomsBestComb.size();
  if (rows == 0) return rowAtCall_;
  return ar_AtomsBestComb[std::min(static_cast<std::size_t>(s), rows - 1)];
}

Engine::KeptCounts Engine::kept() const {
  return KeptCounts{static_cast<int>(folds_.size()), stepsLastCall_};
}

void Engine::spoilSnapshotsForTest() {
  if (shown_ >= folds_.size()) return;
  Fold& f = folds_[shown_];
  for (Snapshot& s : f.recent) s.state.overall.credit += 1000;
  for (Snapshot& s : f.sparse) s.state.overall.credit += 1000;
}

Engine::StepTexts Engine::textsOf(int s, int n, bool mainPass) const {
  StepTexts texts;
  texts.shown = s == n - 1;
  // The next state anyone reads: the next one the run saves, or the shown one at the end.
  const int after = s + 1;
  const int recentFrom = n - kRecentStates;
  const int nextSparse = (after + kSnapshotSpacing - 1) / kSnapshotSpacing * kSnapshotSpacing;
  const int read = after >= recentFrom ? after : std::min(recentFrom, nextSparse);
  // A saved state is read by a run that goes on at least one spin past it. So a line's part of
  // spin s is never read when a scoring at spin s + 1 marks the line and that mark is in effect one
  // spin past the state read (four spins after it). The overall is scored every spin; an atom
  // scored now is on the next spin too unless the next spin's set switches it off. The shown state
  // at the end is read as it is, but `read` is never n here: the last few states are all saved.
  if (s + 1 > read - 4 || read == n) return texts;
  texts.overallHistory = false;
  const IntList& next = mainPass ? rowOf(s + 1) : ar_AtomsTMP;
  texts.atomHistory = 0;
  for (std::size_t t = 0; t < cAtoms_click; ++t) {
    if (!(t < next.size() && next[t] == 1)) texts.atomHistory |= std::uint32_t{1} << t;
  }
  return texts;
}

// ---- processCALC ------------------------------------------------------------------------------

void Engine::processCALC(int main_prohod) {
  fl_Calc = true;
  fl_Enter_num = false;
  calc_busy = 1;
  fold(main_prohod, /*fromScratch=*/false);
  calc_busy = 0;
  fl_Calc = false;
}

void Engine::replayFromScratch(int main_prohod) {
  folds_.clear();
  shown_ = std::numeric_limits<std::size_t>::max();
  proposals_ = ProposalTable{};
  fold(main_prohod, /*fromScratch=*/true);
}

void Engine::fold(int main_prohod, bool fromScratch) {
  // A value outside the table is stored back as 0 before it is replayed; earlier values were.
  const std::size_t changedSpins = ar_Stat.takeChangedFrom();
  for (std::size_t i = changedSpins; i < ar_Stat.size(); ++i) {
    const int value = std::as_const(ar_Stat)[i];
    if (value < 0 || value > 36) ar_Stat.set(i, 0);
  }
  ar_Stat.takeChangedFrom();
  proposals_.forgetFrom(changedSpins);
  noteChanges(changedSpins, ar_AtomsBestComb.takeChangedFrom());
  rowAtCall_ = ar_AtomsTMP;
  for (std::size_t i = 0; i < cAtoms_click; ++i) kinds_[i] = atomKindOf(Atoms[i].name);

  Fold& f = foldFor(main_prohod);
  const bool mainPass = f.main_prohod == 1;
  const int n = static_cast<int>(ar_Stat.size());
  // The most spins after which a kept state still holds; -1: none does.
  int limit = -1;
  if (!fromScratch && f.spins >= 0) {
    limit = static_cast<int>(
        std::min({f.unchangedBelow, static_cast<std::size_t>(f.spins), static_cast<std::size_t>(n)}));
  }
  int from = 0;
  if (recordsLeftAlone && limit >= 0 && limit == f.spins) {
    // The records are the state after f.spins spins as the last call left them.
    from = f.spins;
    forgetCarries();
  } else if (Snapshot* base = limit >= 0 ? bestSnapshot(f, limit, n) : nullptr; base != nullptr && restore(*base)) {
    from = base->spins;
  } else {
    resetState();
  }
  forgetSnapshotsAfter(f, from);
  f.spins = from;
  f.unchangedBelow = std::numeric_limits<std::size_t>::max();
  try {
    beginRun();
    for (int s = from; s < n; ++s) {
      const StepTexts texts = textsOf(s, n, mainPass);
      if (mainPass) ar_AtomsTMP = rowOf(s);
      step(s, texts);
      const int after = s + 1;
      // The last few states and every kSnapshotSpacing-th are saved to step back to.
      if (!recordsLeftAlone && after < n && (after >= n - kRecentStates || after % kSnapshotSpacing == 0)) {
        settleCarries();
        keepSnapshot(f, after, /*shown=*/false, /*recent=*/after >= n - kRecentStates);
        beginRun();
      }
    }
    settleCarries();
    replaying_ = false;
  } catch (...) {
    replaying_ = false;
    f.spins = -1;  // the records are half way through a step: the next call starts afresh
    throw;
  }
  if (n > 0) {
    if (mainPass) ar_AtomsTMP = rowOf(n - 1);
    SetAtomsTable();
  }
  finish();
  if (!recordsLeftAlone) keepSnapshot(f, n, /*shown=*/true, /*recent=*/true);
  f.spins = n;
  stepsLastCall_ = n - from;
}

}  // namespace korvex
