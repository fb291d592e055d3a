// Placing the advice in the casino client once a profile is calibrated and a spin has come since the
// last attempt (looking at the table before each click: form_table_guard.cpp): "repeat" alone when the decomposition equals the last full placement, "repeat" and
// the increases when the advice only grew, otherwise everything anew; a closing "spin" in profile 1.
// Every click is a job of the mouse driver, waited for with the event loop running; clearing
// ocr_busy (a logo click, the window closing) stops the placement before its next job: the job in
// hand finishes, nothing after it starts.
#include "app/tform1.h"

namespace korvex::app {

void TForm1::clickButton(std::string_view command) {
  // Every click looks first: a table gone during a placement stops it before the next click.
  if (!tableInPlace(command == "spin" ? "the spin button" : "a button")) {
    ocr_busy = 0;
    return;
  }
  MOUSE_INTER_GO(command, 1);
  mouseDriver._click_Ok = 0;
  waitForClickOk();
}

void TForm1::playClickOrder(const clicker::BetList& order, std::string& chipSelected) {
  for (const clicker::TBet& entry : order) {
    if (ocr_busy != 1) break;
    if (entry.cointype != chipSelected) {
      clickButton(entry.cointype);
      chipSelected = entry.cointype;
      // Stopped during the chip's click (a new profile may have wiped the cell positions already):
      // no new job starts, not even this entry's cells.
      if (ocr_busy != 1) break;
    }
    if (!tableInPlace("a number's cell")) {
      ocr_busy = 0;
      break;
    }
    MOUSE_PLANE_GO(entry.wNUM, entry.clBET);
    mouseDriver._click_Ok = 0;
    waitForClickOk();
  }
}

void TForm1::placementCheck() {
  if (ready_OCR != clicker::kCalibrated) return;
  if (static_cast<int>(engine.ar_Stat.size()) <= is_bet_OCR) return;
  // A trigger that arrives through a running placement's waits (a spin entered meanwhile) is
  // refused: the queues and the chip in hand belong to the running one.
  if (placing_) return;
  placing_ = true;
  placementRefused_.clear();

  std::string chipSelected = "0";
  ocr_busy = 1;
  const clicker::Amounts money = engine.Bets_OVERALL.bet_money_ar;
  betQueues.Init_TekPlane(money, reg_OCR, rng_);

  const clicker::PlacementPlan plan = clicker::planPlacement(
      betQueues._arTek_PLANE, betQueues._arTek_PLANE_OLD, money, engine.Bets_OVERALL.bet_money_ar_old);
  betQueues._arOnlyBig.clear();
  if (clicker::wantsTopUp(plan)) betQueues.Init_DopPlane(plan.increases, reg_OCR, rng_);
  const clicker::PlacementKind kind = clicker::choosePlacement(plan, betQueues._arOnlyBig);
  // The increases' decomposition replaced the click order; a full placement needs the whole
  // advice's order back (increases below the smallest chip decompose to nothing).
  if (kind == clicker::PlacementKind::Full && clicker::wantsTopUp(plan)) {
    betQueues.Init_TekPlane(money, reg_OCR, rng_);
  }
  const clicker::BetList order = betQueues._arTek_PLANE_mix;

  switch (kind) {
    case clicker::PlacementKind::RepeatOnly:
      clickButton("repeat");
      break;
    case clicker::PlacementKind::TopUp:
      clickButton("repeat");
      playClickOrder(order, chipSelected);
      break;
    case clicker::PlacementKind::Full:
      playClickOrder(order, chipSelected);
      break;
  }
  if (reg_OCR == 1 && ocr_busy == 1) clickButton("spin");
  // A placement the table guard stopped is not on the table: the next one is no repeat of it.
  if (kind == clicker::PlacementKind::Full && placementRefused_.empty()) {
    betQueues._arTek_PLANE_OLD = betQueues._arTek_PLANE;
  }

  ocr_busy = 0;
  is_bet_OCR = static_cast<int>(engine.ar_Stat.size());
  placing_ = false;
}

}  // namespace korvex::app
