// The calculation cycle end to end: records, worked stake example, summary line, new maximum.
#include <gtest/gtest.h>

#include "fixtures.h"

namespace korvex {
namespace {

using testing::replay;
using testing::selectionOf;
using testing::totalChips;

// Replays short, fixed histories through an Engine and compares its records, overall bet and text
// with hand-worked values. Most tests go through replay(), which takes the history and one set of
// switched-on atoms; the test of per-spin rows fills the engine's history and rows itself and
// calls processCALC(1). The set-up tests call the initialising and selection methods directly, and
// the ladder test needs no engine. Stakes are charged when advice is given, so a credit already
// includes the cost of the bet still open.
TEST(Records, InitAtomsAndInitOverallSetTheCatalogue) {
  Engine e;
  e.Atom_DB[12].name = "changed";
  e.Atom_DB[12].mat = "x";
  e.Atom_DB[8].AX = 5;
  e.initAtoms(-1);
  for (int i = 0; i < cAtoms_click; ++i) {
    // Slot 8 starts at -100, the value its strategy also leaves in AX when it finds no jump to
    // apply.
    EXPECT_EQ(e.Atom_DB[static_cast<std::size_t>(i)].AX, i == 8 ? -100 : 0) << i;
    EXPECT_EQ(e.Atom_DB[static_cast<std::size_t>(i)].AFF, i == 4 ? 1 : 0) << i;
    EXPECT_EQ(e.Atom_DB[static_cast<std::size_t>(i)].always_run, i >= 1 && i <= 3) << i;
    EXPECT_EQ(e.Atom_DB[static_cast<std::size_t>(i)].dynamics_ar, IntList{0});
  }
  for (int i = cAtoms_click; i < cAtoms_all; ++i) {
    EXPECT_EQ(e.Atom_DB[static_cast<std::size_t>(i)].name, "Lock");
    EXPECT_EQ(e.Atom_DB[static_cast<std::size_t>(i)].mat, "matModLock");
  }
  // The level is 1000 * (flag - 1), so 4 gives 3000.
  for (auto [flag, expected] : {std::pair{2, 1000}, {4, 3000}, {10, 9000}}) {
    e.flag_StopWin = flag;
    e.initOVERALL();
    EXPECT_EQ(e.Bets_OVERALL.stop_global_win, expected);
    EXPECT_EQ(e.Bets_OVERALL.dynamics_ar, IntList{0});
  }
}

TEST(Selection, InitAtomsTmpFollowsTheSwitchesAndSetAtomsTableReadsThemBack) {
  Engine e;
  for (int i = 0; i < cAtoms_click; ++i) e.Atoms[static_cast<std::size_t>(i)].ready = ar_AtomsUserCheck[static_cast<std::size_t>(i)] == 1;
  // Slot 2 is always_run in the catalogue, so switching it off has to clear that flag as well as
  // its place in the selection.
  e.Atoms[2].ready = false;
  e.Init_AtomsTMP();
  EXPECT_EQ(e.ar_AtomsTMP, (IntList{1, 1, 0, 1, 0, 1, 0, 0, 0, 1}));
  EXPECT_FALSE(e.Atom_DB[2].always_run);
  e.ar_AtomsTMP = {0, 0, 1};  // a short selection switches the missing slots off
  e.SetAtomsTable();
  for (int i = 0; i < cAtoms_click; ++i) EXPECT_EQ(e.Atoms[static_cast<std::size_t>(i)].ready, i == 2) << i;
}

TEST(Replay, StakeWorkedExampleWithOnlyFourByFour) {
  const IntList spins{17, 5, 17, 34, 2, 34, 25, 17};
  Engine e;
  // At the sixth spin 34 and 17 carry the 4x4 weights 2 and 4, and each is staked one chip more.
  // The credit of -8 is the cost of this first real bet, 3 + 5.
  replay(e, IntList(spins.begin(), spins.begin() + 6), selectionOf({0}));
  MoneyArray want{};
  want[34] = 3;
  want[17] = 5;
  EXPECT_EQ(e.Bets_OVERALL.bet_money_ar, want);
  EXPECT_EQ(e.Bets_OVERALL.bet_nums_ar, (IntList{17, 34}));
  EXPECT_EQ(e.Atom_DB[0].credit, -8);
  EXPECT_EQ(e.Bets_OVERALL.credit, -8);

  replay(e, IntList(spins.begin(), spins.begin() + 7), selectionOf({0}));
  // The seventh spin, 25, widens the bet to three numbers. No three-number bet has been scored
  // yet, so the atom sleeps and nothing is staked.
  EXPECT_EQ(e.Atom_DB[0].sleepA, 1);
  EXPECT_TRUE(e.Bets_OVERALL.bet_nums_ar.empty());

  replay(e, spins, selectionOf({0}));
  // The eighth spin, 17, lies in the bet that was slept through, and that hit wakes the atom. The
  // weights 2 and 4 again give 3 and 5 chips, but the weight 6 of number 17 gives only 5. The
  // credit becomes -8 - 13 = -21.
  want = {};
  want[17] = 5;
  want[25] = 3;
  want[34] = 5;
  EXPECT_EQ(e.Bets_OVERALL.bet_money_ar, want);
  EXPECT_EQ(totalChips(e.Bets_OVERALL.bet_money_ar), 13);
  EXPECT_EQ(e.Atom_DB[0].credit, -21);
  EXPECT_EQ(e.Bets_OVERALL.credit, -21);
  EXPECT_EQ(e.Bets_OVERALL.cre_finish, -21);
  EXPECT_EQ(e.ch_kill, " ");
  EXPECT_EQ(e.cur_atom, 0);
  // One atom on: the debug text is the atom's own, not the summary.
  EXPECT_EQ(e.debuginfo.find("\xE2\x9D\xA4x"), std::string::npos);
  EXPECT_NE(e.debuginfo.find(" 4x4: 17 25 34 (3) "), std::string::npos);
  EXPECT_NE(e.debuginfo.find(" \xE2\x99\x9B"), std::string::npos);
}

TEST(Replay, SummaryLineWithTheDefaultAtoms) {
  Engine e;
  IntList defaults(ar_AtomsUserCheck.begin(), ar_AtomsUserCheck.end());
  replay(e, {5}, defaults);
  EXPECT_EQ(e.top_3Atoms, (IntList{1, 2, 3}));
  // The literal is split before the 5 because a hex escape takes in all hex digits that follow, so
  // the 5 would join \xAF.
  EXPECT_EQ(e.debuginfo,
            "\xE2\x9D\xA4x2 \xE2\x9A\xA1OFF \xE2\x8F\xB3OFF \xE2\x98\x98\xE2\x9E\xA9 \xE2\x98\x98(0)\xE2\x9E\xA9\r\n"
            " TOP-3: [Comb $0]  [Mirror $0]  [S-Hot $0]  HIST:  \xE2\x97\xAF" "5\xE2\x9D\x8C\xE2\x9E\xA9");
}

TEST(Replay, SwitchedOffAlwaysBetAtomsStayInTheTopListUntilANewMaximum) {
  Engine e;
  replay(e, {5, 9, 12}, selectionOf({0, 9}));
  EXPECT_EQ(e.top_3Atoms, (IntList{1, 2, 3}));
  EXPECT_NE(e.debuginfo.find(" TOP-3: [Comb $0]"), std::string::npos);
}

// A win that lifts the overall credit to a new maximum restarts the atoms: no advice follows.
TEST(Replay, NewOverallMaximumLeavesNoAdviceForTheNextSpin) {
  const IntList spins{17, 5, 17, 34, 2, 34, 25, 17, 34};  // 34 wins the 13-chip advice
  Engine e;
  replay(e, spins, selectionOf({0}));
  EXPECT_EQ(e.tekWinOverall, 36 * 5);
  EXPECT_EQ(e.Bets_OVERALL.credit, -21 + 180);
  EXPECT_EQ(e.Bets_OVERALL.cre_max, 159);
  // Zero-based place of the winning ninth spin.
  EXPECT_EQ(e.Bets_OVERALL.start_plusO, 8);
  EXPECT_TRUE(e.Bets_OVERALL.bet_nums_ar.empty());
  EXPECT_EQ(e.ar_Stat_tek_length(), 0);
  EXPECT_FALSE(e.Atom_DB[0].in_work);
  EXPECT_EQ(e.Atom_DB[0].credit, 0);
}

TEST(Replay, MainPassTakesEachSpinsSetFromItsRow) {
  const IntList spins{17, 5, 17, 34, 2, 34, 25, 17};
  Engine withRows;
  withRows.ar_Stat = spins;
  withRows.ar_AtomsBestComb.assign(spins.size(), selectionOf({0}));
  // The credit then stops at the -8 of the sixth spin instead of reaching -21.
  withRows.ar_AtomsBestComb.set(7, selectionOf({}));  // 4x4 off for the newest spin only
  withRows.processCALC(1);
  // Switched off in the newest spin's row: not scored, its proposal of the 7th spin stays.
  EXPECT_EQ(withRows.Atom_DB[0].credit, -8);
  EXPECT_TRUE(withRows.Bets_OVERALL.bet_nums_ar.empty());
  // Rows beyond the history are ignored; a missing row keeps the previous spin's set.
  Engine shortRows;
  shortRows.ar_Stat = spins;
  // Spins four to eight run on the third row's set, which gives the same -21 as eight full rows.
  shortRows.ar_AtomsBestComb.assign(3, selectionOf({0}));
  shortRows.processCALC(1);
  EXPECT_EQ(shortRows.Bets_OVERALL.credit, -21);
}

TEST(Replay, OutOfRangeSpinsAreStoredBackAndReplayedAsZero) {
  Engine bad;
  // 37 is the first value above the table, so it tests the upper bound exactly. The history itself
  // is rewritten, not just read as zero.
  replay(bad, {17, 99, 5, -4, 17, 37}, selectionOf({0, 1, 2, 3, 5, 9}));
  EXPECT_EQ(bad.ar_Stat, (IntList{17, 0, 5, 0, 17, 0}));
  Engine good;
  replay(good, {17, 0, 5, 0, 17, 0}, selectionOf({0, 1, 2, 3, 5, 9}));
  EXPECT_EQ(bad.Bets_OVERALL.bet_money_ar, good.Bets_OVERALL.bet_money_ar);
  EXPECT_EQ(bad.debuginfo, good.debuginfo);
}

TEST(CreditLadder, ClimbsAndNeverFalls) {
  struct Case {
    int credit, present, expected;
  };
  // A rung is reached at 35 times its value: 350 for 10, 875 for 25, 1750 for 50, 3500 for 100. A
  // high credit may skip rungs, as 1750 does from 5 to 50, and a low one keeps the present rung.
  for (const auto& c : std::vector<Case>{{0, 5, 5},     {349, 5, 5},     {350, 5, 10},    {100, 10, 10},
                                         {874, 10, 10}, {875, 10, 25},   {1749, 25, 25},  {1750, 5, 50},
                                         {3499, 50, 50}, {3500, 5, 100}, {-5000, 100, 100}, {0, 50, 50}}) {
    EXPECT_EQ(creditLadder(c.credit, c.present), c.expected) << c.credit << " " << c.present;
  }
}

}  // namespace
}  // namespace korvex
