/*
 * Puts one atom slot or the overall record back to its starting values in place, so money,
 * proposals, limits and outcome strips restart together.
 */
#include "records.h"

namespace korvex {

// The slot indexes the ten-entry catalogue directly, so it must be 0 to 9.
void resetAtomSlot(tAtom_DB& a, int slot) {
  const AtomCatalogueEntry& c = kAtomCatalogue[static_cast<std::size_t>(slot)];
  a.name = c.name;
  a.mat = c.mat;
  a.always_run = c.always_run;
  a.AFF = c.AFF;
  a.AX = c.AX;
  a.note.clear();
  a.in_work = false;
  a.wheel_track.assign(plane_track.begin(), plane_track.end());
  a.bet_comb = 1;
  a.bet_win = 0;
  a.cre_start = a.cre_max = a.cre_min = a.cre_finish = a.credit = a.creditT = a.creditZ = 0;
  a.cAtom_win = 500;
  a.cAtom_loss = -400;
  // Copied from the limits just set above, so the order matters.
  a.stop_win = a.cAtom_win;
  a.stop_loss = a.cAtom_loss;
  a.bet_nums_ar.clear();
  a.bet_nums_RX.clear();
  a.ar4x4.clear();
  a.ar4x4bet.clear();
  a.bet_money_ar.fill(0);
  // The credit curve starts with a single zero, not empty.
  a.dynamics_ar.assign(1, 0);
  a.startMax = a.sleepA = a.loss_ch = a.start_plus = a.width_bet = a.start_4W = 0;
  a.cAnPlenMax = 5;
  a.cV_comb = 3;
  a.coin_4W = 1;
  a.debug_histA.clear();
  a.WL.clear();
}

void resetOverall(tBets_OVERALL& o, int flag_StopWin) {
  o.wheel_track.assign(plane_track.begin(), plane_track.end());
  o.cre_start = o.cre_max = o.cre_min = o.cre_finish = o.credit = o.creditT = 0;
  o.cOverall_win = 500;
  o.cOverall_loss = -500;
  o.stop_win = o.cOverall_win;
  o.stop_loss = o.cOverall_loss;
  o.bet_combO = 1;
  o.bet_winO = 0;
  o.bet_nums_ar.clear();
  o.bet_nums_RX.clear();
  o.bet_money_ar.fill(0);
  o.bet_money_ar_old.fill(0);
  o.dynamics_ar.assign(1, 0);
  o.cAnPlenMaxO = 5;
  o.debug_histO.clear();
  o.stop_global_loss = -1000;
  // Switch 2 gives 1000, 4 gives 3000 and 10 gives 9000.
  o.stop_global_win = (flag_StopWin - 1) * 1000;
  o.width_bet = 0;
  o.WL.clear();
  o.start_plusO = 0;
}

}  // namespace korvex
