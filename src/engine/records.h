// The engine's records: per-atom state (tAtom_DB), the overall combination (tBets_OVERALL) and the
// dashboard's light mirror of an atom (tAtoms). Data only; the calculation fills them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "outcome_strips.h"
#include "tables.h"

namespace korvex {

using MoneyArray = std::array<int, kNumbers>;  // chips per number 0..36

struct tAtom_DB {
  std::string name;
  std::string mat;
  std::string note;
  bool in_work = false;     // warmed up: scored, run and staked
  bool always_run = false;  // always-bet atom: ignores sleep, feeds ar_BetsAlways
  IntList wheel_track;
  int bet_comb = 1;  // progression counter
  int bet_win = 0;   // loss counter (shown only)
  int cre_start = 0;
  int cre_max = 0;
  int cre_min = 0;
  int cre_finish = 0;
  int credit = 0;
  int creditT = 0;
  int creditZ = 0;
  int stop_win = 500;
  int stop_loss = -400;
  IntList bet_nums_ar;
  MoneyArray bet_money_ar{};
  IntList dynamics_ar{0};
  int startMax = 0;
  int AFF = 0;
  int sleepA = 0;
  int cAnPlenMax = 5;
  int cV_comb = 3;
  int cAtom_win = 500;
  int cAtom_loss = -400;
  int loss_ch = 0;
  int width_bet = 0;
  int AX = 0;
  int start_plus = 0;
  std::string debug_histA;
  IntList bet_nums_RX;
  std::vector<IntList> ar4x4;     // 4x4 groups, newest or last hit first
  std::vector<IntList> ar4x4bet;  // weights parallel to ar4x4
  int start_4W = 0;
  int coin_4W = 1;
  OutcomeStrips WL;
};

struct tBets_OVERALL {
  IntList wheel_track;
  int cre_start = 0;
  int cre_max = 0;
  int cre_min = 0;
  int cre_finish = 0;
  int credit = 0;
  int creditT = 0;
  int stop_win = 500;
  int stop_loss = -500;
  int bet_combO = 1;
  int bet_winO = 0;
  IntList bet_nums_ar;
  IntList bet_nums_RX;
  MoneyArray bet_money_ar{};
  MoneyArray bet_money_ar_old{};
  IntList dynamics_ar{0};
  int cAnPlenMaxO = 5;
  int cOverall_win = 500;
  int cOverall_loss = -500;
  std::string debug_histO;
  int stop_global_loss = -1000;
  int stop_global_win = 1000;
  int width_bet = 0;
  OutcomeStrips WL;
  int start_plusO = 0;
};

struct tAtoms {
  std::string name;
  bool ready = false;
  std::string mat;
};

// Catalogue entry of one of the ten real atoms.
struct AtomCatalogueEntry {
  const char* name;
  const char* mat;
  bool always_run;
  int AFF;
  int AX;
};

inline constexpr std::array<AtomCatalogueEntry, cAtoms_click> kAtomCatalogue = {{
    {"4x4", "matMod1", false, 0, 0},
    {"Comb", "matMod2", true, 0, 0},
    {"Mirror", "matMod3", true, 0, 0},
    {"S-Hot", "matMod4", true, 0, 0},
    {"Net", "matMod5", false, 1, 0},
    {"G-17", "matMod6", false, 0, 0},
    {"Math-2", "matMod7", false, 0, 0},
    {"Pre-clos", "matMod8", false, 0, 0},
    {"Signatur", "matMod9", false, 0, -100},
    {"DCold", "matMod10", false, 0, 0},
}};

// Each atom's name as its dashboard tile writes it (tile n + 1 is slot n); only "SHot" differs from
// the catalogue's name.
inline constexpr std::array<const char*, cAtoms_click> kAtomTileNames = {
    "4x4", "Comb", "Mirror", "SHot", "Net", "G-17", "Math-2", "Pre-clos", "Signatur", "DCold"};

// Resets one real atom slot (0..9) to its catalogue values.
void resetAtomSlot(tAtom_DB& atom, int slot);
// Resets the overall record; stop_global_win follows the stop-win switch (2, 4 or 10).
void resetOverall(tBets_OVERALL& overall, int flag_StopWin);

}  // namespace korvex
