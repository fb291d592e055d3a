// The four tab handlers. Each passes the view gate, brings its panel up and draws its view.
#include "app/tform1.h"

namespace korvex::app {

void TForm1::btnSpinsClick() {
  // A click that arrives during an expert review or a calculation is dropped: it can only come
  // through that work's own event processing, which must not wait for it.
  if (flag_podbor == 1 || engine.calc_busy > 0) {
    processMessages();
    return;
  }
  if (!enterView(1)) return;
  if (!engine.ar_Stat.empty()) {
    showDiscButton("btnDel", 7.1f, -1.2f);
  } else {
    obj("btnDel").visible = false;
  }
  showDiscButton("btnAdd", 9.7f, -1.2f);
  showDiscButton("btnNext", -9.7f, -1.2f);
  bot_fly_center = -7.5;
  processMessages();
}

void TForm1::btnBetsClick() {
  if (!enterView(2)) return;
  while (engine.calc_busy > 0) rt_.loop.yield();
  mkStatStr();
  if (drawBetsPanel()) {
    bot_fly_center = -3.7;
    placementCheck();
  }
  // The calculation mkStatStr may start can open another view; only the bets view sets its centre.
  if (botMainMenu == 2) bot_fly_center = -3.7;
  processMessages();
}

void TForm1::btnBankrollClick() {
  if (engine.calc_busy > 0) {  // dropped, like the spins tab's
    processMessages();
    return;
  }
  if (!enterView(3)) return;
  if (engine.calc_busy == 0) drawBankrollView();
  bot_fly_center = 2.2;
  processMessages();
}

void TForm1::btnAtomsClick() {
  if (!enterView(4)) return;
  bot_fly_center = 4.7;
  mkAtomsTablePage();
  processMessages();
}

}  // namespace korvex::app
