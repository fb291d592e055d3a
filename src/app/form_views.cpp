// The four tab handlers. Each passes the view gate, brings its panel up and draws its view.
#include "app/layout.h"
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
    showDiscButton("btnDel");
  } else {
    obj("btnDel").visible = false;
  }
  showDiscButton("btnAdd");
  showDiscButton("btnNext");
  bot_fly_center = viewLayout(1).mascotCentre;
  processMessages();
}

void TForm1::btnBetsClick() {
  if (!enterView(2)) return;
  while (engine.calc_busy > 0) rt_.loop.yield();
  mkStatStr();
  if (drawBetsPanel()) {
    bot_fly_center = viewLayout(2).mascotCentre;
    placementCheck();
  }
  // The calculation mkStatStr may start can open another view; only the bets view sets its centre.
  if (botMainMenu == 2) bot_fly_center = viewLayout(2).mascotCentre;
  processMessages();
}

void TForm1::btnBankrollClick() {
  if (engine.calc_busy > 0) {  // dropped, like the spins tab's
    processMessages();
    return;
  }
  if (!enterView(3)) return;
  if (engine.calc_busy == 0) drawBankrollView();
  bot_fly_center = viewLayout(3).mascotCentre;
  processMessages();
}

void TForm1::btnAtomsClick() {
  if (!enterView(4)) return;
  bot_fly_center = viewLayout(4).mascotCentre;
  mkAtomsTablePage();
  processMessages();
}

}  // namespace korvex::app
