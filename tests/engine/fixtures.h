// Small builders shared by the engine suites.
#pragma once

#include <string>

#include "engine/engine.h"
#include "engine/replay_step.h"
#include "engine/stakes.h"

namespace korvex::testing {

// Ten 0/1 flags with only the given slots on.
inline IntList selectionOf(std::initializer_list<int> slots) {
  IntList sel(cAtoms_click, 0);
  for (int s : slots) sel[static_cast<std::size_t>(s)] = 1;
  return sel;
}

// Replays `history` with one fixed atom set, as a trial pass does.
inline void replay(Engine& e, IntList history, const IntList& selection) {
  e.ar_Stat = std::move(history);
  e.ar_AtomsTMP = selection;
  e.processCALC(0);
}

inline Engine::Spin spinOver(const IntList& history) {
  Engine::Spin sp;
  sp.s = static_cast<int>(history.size()) - 1;
  sp.newspin = history.back();
  sp.keepsDebug = true;
  sp.setHistory(history);
  return sp;
}

// Runs one strategy on a history (newest spin last) and keeps what it proposed and wrote.
struct StrategyProbe {
  Engine engine;
  IntList history;
  IntList prognoz;

  template <typename Fn>
  void run(Fn fn, int slot, IntList spins, bool single = true) {
    history = std::move(spins);
    engine.cur_atom = single ? slot : -1;
    engine.debuginfo.clear();
    engine.sosedi_red.clear();
    prognoz.clear();
    const Engine::Spin sp = spinOver(history);
    StrategyContext c{engine.Atom_DB[static_cast<std::size_t>(slot)],
                      slot,
                      sp,
                      DebugText(engine.debuginfo, true),
                      prognoz,
                      engine.sosedi_red,
                      single};
    fn(c);
  }
  const std::string& debug() const { return engine.debuginfo; }
};

inline int totalChips(const MoneyArray& m) {
  int t = 0;
  for (int x : m) t += x;
  return t;
}

}  // namespace korvex::testing
