/*
 * Makes one greedy pass over the atom slots: each trial carries the atoms accepted before it, so
 * slot order can change the choice.
 */
#include "expert_choice.h"

namespace korvex {

IntList expertChoice(Engine& e, const IntList& always, const std::function<void()>& runTrial,
                     const std::function<void()>& afterEachAtom) {
  IntList trial = always;
  e.ar_AtomsTMP = trial;
  runTrial();
  int best = e.Bets_OVERALL.credit;
  for (std::size_t j = 0; j < cAtoms_click; ++j) {
    if (j < always.size() && always[j] == 1) continue;
    // Starts again from the accepted set, so an atom that lost is dropped.
    e.ar_AtomsTMP = trial;
    e.ar_AtomsTMP[j] = 1;
    runTrial();
    if (e.Bets_OVERALL.credit >= best) {
      best = e.Bets_OVERALL.credit;
      trial[j] = 1;
    }
    if (afterEachAtom) afterEachAtom();
  }
  e.ar_AtomsTMP = trial;
  return trial;
}

}  // namespace korvex
