// The expert review: which atoms play the newest spin, chosen by trial passes over the history.
// The program runs it between yields to its window; the back-test runs it straight through.
#pragma once

#include <functional>

#include "engine.h"

namespace korvex {

// The atoms flagged in `always` (the always-bet ones) form the fixed set; each other atom, in slot
// order, joins when a trial pass with it does not end with a lower overall credit than the best so
// far (a tie lets it in). `runTrial` runs one trial pass for e.ar_AtomsTMP (processCALC(0), or the
// program's wrapper of it); `afterEachAtom`, when given, is called after the pass of each atom
// tried. Leaves ar_AtomsTMP holding the choice, which it returns.
IntList expertChoice(Engine& e, const IntList& always, const std::function<void()>& runTrial,
                     const std::function<void()>& afterEachAtom = {});

}  // namespace korvex
