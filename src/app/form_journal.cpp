// The session journal's side of TForm1: the line each accepted input leaves, and a resumed
// session's start from the inputs a replay of its journal left.
#include <string>

#include "app/tform1.h"

namespace korvex::app {

void TForm1::noteInput(std::string_view line) {
  if (journal_) journal_->record(line, id_session);
}

void TForm1::noteTile(int n) {
  if (!journal_) return;
  const int slot = Atoms_Dash[static_cast<std::size_t>(n - 1)];
  const bool strategy = slot >= 0 && slot < cAtoms_all && engine.Atoms[static_cast<std::size_t>(slot)].name != "Lock";
  const auto command = tileCommand(
      {.page = Atoms_page, .lastPage = max_page, .n = n, .strategy = strategy, .expertOn = engine.fl_Expert});
  if (command) noteInput(*command);
}

SessionInputs TForm1::inputs() const {
  SessionInputs in{.ar_Stat = engine.ar_Stat,
                   .ar_AtomsBestComb = engine.ar_AtomsBestComb,
                   .ar_AtomsTMP = engine.ar_AtomsTMP,
                   .ready = {},
                   .fl_Expert = engine.fl_Expert,
                   .flag_Angry = engine.flag_Angry,
                   .flag_StopWin = engine.flag_StopWin,
                   .debugmode = debugmode};
  for (std::size_t i = 0; i < cAtoms_all; ++i) in.ready[i] = engine.Atoms[i].ready;
  return in;
}

// Runs inside Form3DCreate, after the start state is set and before the status row is drawn: the
// history, rows and switches come back, the switches show as they were, and the calculation the
// status row starts replays the history.
void TForm1::restoreInputs(const SessionInputs& in) {
  engine.ar_Stat = in.ar_Stat;
  engine.ar_AtomsBestComb = in.ar_AtomsBestComb;
  engine.ar_AtomsTMP = in.ar_AtomsTMP;
  for (std::size_t i = 0; i < cAtoms_all; ++i) engine.Atoms[i].ready = in.ready[i];
  engine.fl_Expert = in.fl_Expert;
  engine.flag_Angry = in.flag_Angry;
  engine.flag_StopWin = in.flag_StopWin;
  engine.fl_Enter_num = !engine.ar_Stat.empty();

  obj("btnAngry").material = engine.flag_Angry != 0 ? "matAnger_2" : "matAnger_1";
  for (int v : {2, 4, 10}) {
    const std::string n = std::to_string(v);
    obj("btnSW" + n).material = "matSW" + n + (engine.flag_StopWin == v ? "_2" : "_1");
  }
  debugmode = in.debugmode;
  for (const char* o : {"txtModuler", "imgBot", "txtLogo", "txtLogo2", "txtLogoE", "KXP_logo"}) {
    obj(o).visible = !debugmode;
  }
  obj("txtDebug").visible = debugmode;
  obj("plnDebug").visible = debugmode;
}

}  // namespace korvex::app
