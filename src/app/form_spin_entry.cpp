// Spin entry and game control: the number cells, undo, new game, random spin, and the aggressive
// and stop-win switches. Each changes the session, marks a calculation as due and refreshes.
#include <random>
#include <string>

#include "app/layout.h"
#include "app/tform1.h"
#include "session/messages.h"

namespace korvex::app {

void TForm1::plnClick(int n) {
  if (botMainMenu != 1) return;
  noteInput("spin " + std::to_string(n));
  engine.ar_Stat.push_back(n);

  // The press: larger than at rest and forward, settling back to where the layout put the cell.
  const std::string name = "pln" + std::to_string(n);
  const CellRest rest = cellRest(n);
  scene::SceneObject& cell = obj(name);
  cell.scale.x = rest.scale.x * kCellPressFactor;
  cell.scale.y = rest.scale.y * kCellPressFactor;
  cell.position.z = kCellPressZ;
  animate(name, "Scale.X", rest.scale.x, kPressSeconds);
  animate(name, "Scale.Y", rest.scale.y, kPressSeconds);
  animate(name, "Position.Z", rest.position.z, kPressSeconds);

  // The player's click on a result the reader could not read teaches the picture the box shows now,
  // before the refresh below calculates and places (which takes seconds).
  learnFromClick(n);
  engine.fl_Enter_num = true;
  mkStatStr();
}

void TForm1::btnDelClick() {
  if (botMainMenu != 1) return;
  forgetPendingResult();
  noteInput("undo");
  engine.Init_AtomsTMP();
  if (!engine.ar_Stat.empty()) {
    engine.ar_Stat.pop_back();
    // The selection stored for the new last spin comes back.
    if (engine.ar_AtomsBestComb.size() > 1) {
      engine.ar_AtomsBestComb.pop_back();
      engine.ar_AtomsTMP = engine.ar_AtomsBestComb.back();
    }
    engine.SetAtomsTable();
  }
  if (!engine.ar_Stat.empty()) {
    scaleDisc("btnDel", kDiscPulseScale);
    scaleDisc("btnDel", kDiscRestScale);
  } else {
    obj("btnDel").visible = false;
    engine.ar_Stat.clear();
    engine.ar_AtomsBestComb.clear();
    for (std::size_t t = 0; t < cAtoms_click; ++t) engine.Atom_DB[t].WL.clear();
    engine.Bets_OVERALL.WL.clear();
  }
  engine.fl_Enter_num = true;
  mkStatStr();
  Debug_out(engine.debuginfo);
}

void TForm1::btnNextClick() {
  if (botMainMenu != 1 || engine.ar_Stat.empty()) return;
  noteInput("new");
  forgetPendingResult();
  obj("btnDel").visible = false;
  engine.initAtoms(-1);
  engine.initOVERALL();
  engine.ar_Stat.clear();
  engine.ar_AtomsBestComb.clear();
  engine.ar_AtomsTMP.assign(ar_AtomsUserCheck.begin(), ar_AtomsUserCheck.end());
  id_session = rnd_code();
  true_bot = 0;
  send_stat = 0;
  bot_server();
  scaleDisc("btnNext", kDiscPulseScale);
  obj("txtModuler").text = session::kNewGame;
  flag_next = 1;
  engine.fl_Enter_num = true;
  mkStatStr();
  scaleDisc("btnNext", kDiscRestScale);
  Debug_out(engine.debuginfo);
}

void TForm1::btnAddClick() {
  if (botMainMenu != 1) return;
  forgetPendingResult();
  // Every number of the wheel, 36 included.
  const int drawn = std::uniform_int_distribution<int>(0, 36)(rng_);
  noteInput("spin " + std::to_string(drawn));
  engine.ar_Stat.push_back(drawn);
  scaleDisc("btnAdd", kDiscPulseScale);
  engine.fl_Enter_num = true;
  mkStatStr();
  scaleDisc("btnAdd", kDiscRestScale);
  Debug_out(engine.debuginfo);
}

void TForm1::pressSwitch(std::string_view name) {
  animate(name, "Scale.X", kSwitchPulseScale.x, kPressSeconds);
  animate(name, "Scale.Y", kSwitchPulseScale.y, kPressSeconds);
}

void TForm1::releaseSwitch(std::string_view name) {
  animate(name, "Scale.X", kSwitchRestScale.x, kPressSeconds);
  animate(name, "Scale.Y", kSwitchRestScale.y, kPressSeconds);
}

void TForm1::btnAngryClick() {
  noteInput("angry");
  pressSwitch("btnAngry");
  if (engine.flag_Angry == 0) {
    engine.flag_Angry = 1;
    obj("btnAngry").material = "matAnger_2";
  } else {
    engine.flag_Angry = 0;
    obj("btnAngry").material = "matAnger_1";
  }
  releaseSwitch("btnAngry");
  engine.fl_Enter_num = true;
  mkStatStr();
}

void TForm1::btnSWClick(int value) {
  const auto button = [](int v) { return "btnSW" + std::to_string(v); };
  noteInput("stopwin " + std::to_string(value));
  const int current = engine.flag_StopWin;
  if (current != value && (current == 2 || current == 4 || current == 10)) {
    pressSwitch(button(current));
    obj(button(current)).material = "matSW" + std::to_string(current) + "_1";
    releaseSwitch(button(current));
  }
  pressSwitch(button(value));
  engine.flag_StopWin = value;
  obj(button(value)).material = "matSW" + std::to_string(value) + "_2";
  releaseSwitch(button(value));
  engine.fl_Enter_num = true;
  mkStatStr();
}

}  // namespace korvex::app
