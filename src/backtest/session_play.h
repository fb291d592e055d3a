// Plays a spin history as a session in which the player follows the advice exactly: before each
// spin the advised chips go down, the spin pays 36 times the chips on its number, and the engine
// then takes the spin as the program does after a number click (the atom set of the spin, or the
// expert review's choice, then the calculation).
#pragma once

#include <string>
#include <vector>

#include "backtest/figures.h"
#include "engine/engine.h"

namespace korvex::backtest {

struct PlayOptions {
  IntList atoms = IntList(ar_AtomsUserCheck.begin(), ar_AtomsUserCheck.end());  // ten 0/1 flags
  int stopWin = 2;  // 2, 4 or 10
  bool angry = false;
  bool expert = false;
  // The engine goes on from its records spin after spin, keeps no saved states (nothing here writes
  // into the records between calculations) and writes none of the texts the window shows. Off, it
  // works as in the program: slower, the same results; tests compare both ways.
  bool followOnly = true;
};

// The atom slots named in a list such as "4x4,Comb,G-17" or "1,2,6": names as the dashboard's tiles
// write them or as the engine's catalogue does ("SHot" or "S-Hot"), in capitals or small letters, or
// the tiles' numbers 1..10. Throws std::invalid_argument naming an unknown entry; 0 (the first slot
// when the numbers counted from 0) is refused with a word on the numbering.
IntList atomsFromList(const std::string& list);

// One result per spin; `credits`, when given, receives the engine's own overall credit after each
// spin, which the accounting above must match.
std::vector<SpinResult> playSession(const std::vector<int>& spins, const PlayOptions& options,
                                    std::vector<int>* credits = nullptr);

}  // namespace korvex::backtest
