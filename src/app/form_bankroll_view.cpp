// The bankroll view's drawing: figures of the overall combination and the credit graph.
#include "app/tform1.h"

namespace korvex::app {

void TForm1::drawBankrollView() {
  if (engine.ar_Stat.empty()) return;
  mkStatStr();
  engine.cNotSleepAtoms = 0;
  for (std::size_t i = 0; i < cAtoms_click; ++i) engine.cNotSleepAtoms += engine.Atoms[i].ready ? 1 : 0;
}

}  // namespace korvex::app
