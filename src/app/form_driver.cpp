// The calculation driver: records the atom set of the newest spin (or lets the expert review
// choose it), replays the history, opens the view that fits the advice and writes the message.
#include "app/tform1.h"
#include "engine/expert_choice.h"
#include "session/messages.h"

namespace korvex::app {

void TForm1::waitWhileCalculating() {
  while (engine.fl_Calc) rt_.loop.yield();
}

void TForm1::runCalc(int main_prohod) {
  waitWhileCalculating();
  engine.processCALC(main_prohod);
  Debug_out(engine.debuginfo);
}

// One row per spin: a spin recorded since the last calculation gets this selection, the newest
// spin's row included, so rows and spins stay aligned however many inputs came without a spin.
void TForm1::recordSelectionForNewestSpin(const IntList& selection) {
  auto& rows = engine.ar_AtomsBestComb;
  rows.resize(engine.ar_Stat.size(), selection);
  if (!rows.empty()) rows.set(rows.size() - 1, selection);
}

void TForm1::CALL_OVERALL() {
  engine.Init_AtomsTMP();
  if (engine.fl_Enter_num) {
    engine.fl_Enter_num = false;
    if (flag_podbor == 1) {
      expertReview();
    } else {
      recordSelectionForNewestSpin(engine.ar_AtomsTMP);
    }
    engine.SetAtomsTable();
    runCalc(1);
    if (!engine.Bets_OVERALL.bet_nums_ar.empty()) {
      btnBetsClick();
    } else {
      btnSpinsClick();
    }
  }
  processMessages();
  if (botMainMenu == 2 || botMainMenu == 3) {
    if (engine.fl_Expert || engine.fl_Enter_num) runCalc(1);
    flag_podbor = 0;
  }
  const std::size_t n = engine.ar_Stat.size();
  int total = 0;
  for (int chips : engine.Bets_OVERALL.bet_money_ar) total += chips;
  ShowMessageAds(session::adviceMessage(n, !engine.Bets_OVERALL.bet_nums_ar.empty(), total, engine.ch_kill));
  // A placement refused because the table was not there says so over the advice's line.
  if (!placementRefused_.empty()) ShowMessageAds(placementRefused_);
  if (static_cast<int>(n) > send_stat) {
    send_stat = static_cast<int>(n);
    bot_server();
  }
}

void TForm1::expertReview() {
  ShowMessageAds(std::string(session::kExpertReview));
  Atoms_page = 1;
  btnAtomsClick();
  animLogoE();

  IntList always(cAtoms_click, 0);
  for (std::size_t i = 0; i < cAtoms_click; ++i) always[i] = engine.Atom_DB[i].always_run ? 1 : 0;
  const IntList trial = expertChoice(engine, always, [this] { runCalc(0); },
                                     [this] {
                                       processMessages();
                                       mkAtomsTablePage();
                                     });
  recordSelectionForNewestSpin(trial);
  flag_podbor = 0;
}

}  // namespace korvex::app
