// The stake rule of one atom and the overall bet, each from a hand-made state.
#include <gtest/gtest.h>

#include <random>

#include "fixtures.h"

namespace korvex {
namespace {

using testing::spinOver;
using testing::totalChips;

// Tests the two staking steps from engine state written by hand, without a replay. stakeAtom
// decides whether one atom bets, sleeps or is refused, charges that atom's credit and can add its
// chips to the overall bet; combineOverall then caps, filters or refuses the collected chips and
// charges the overall credit. Both leave their results in the engine, so a test that calls them
// repeatedly must first reset the fields its next round depends on.
struct StakeFixture : ::testing::Test {
  Engine e;
  Engine::Spin sp = spinOver({1, 2, 3, 4, 5, 6});

  tAtom_DB& atomWithBet(int slot, IntList nums) {
    tAtom_DB& a = e.Atom_DB[static_cast<std::size_t>(slot)];
    a.in_work = true;
    a.bet_nums_ar = std::move(nums);
    return a;
  }
  // Marks are appended left to right, so the last letter is the newest prediction. The cast is
  // unchecked: use only letters that are values of Mark.
  static void scoreWidth(tAtom_DB& a, int width, const std::string& marks) {
    for (char m : marks) a.WL.append(static_cast<Mark>(m), width);
  }
};

TEST_F(StakeFixture, AlwaysBetAtomStakesEvenWithoutAnyWin) {
  tAtom_DB& a = atomWithBet(1, {5});
  a.bet_comb = 7;
  a.cAnPlenMax = 25;
  // Being in the top list is what lets the chips reach the overall bet as well as the atom's own
  // record.
  e.top_3Atoms = {1};
  e.stakeAtom(1, sp);
  EXPECT_EQ(a.bet_money_ar[5], 7);
  EXPECT_EQ(a.credit, -7);
  EXPECT_EQ(e.Bets_OVERALL.bet_money_ar[5], 7);
  EXPECT_EQ(e.ar_BetsAlways, (IntList{5}));
  EXPECT_EQ(a.sleepA, 0);
}

TEST_F(StakeFixture, RecentMissesStakeOneChipPerListing) {
  tAtom_DB& a = atomWithBet(5, {3, 3, 8});  // width 2, 3 listed twice
  // A bet_comb of 40 would show at once if it were used; the stakes of 2 and 1 come from the
  // listings alone.
  a.bet_comb = 40;
  scoreWidth(a, 2, "wLLLLL");  // a win within the last 18 of this width, none in the last 5
  e.stakeAtom(5, sp);
  EXPECT_EQ(a.bet_money_ar[3], 2);
  EXPECT_EQ(a.bet_money_ar[8], 1);
  EXPECT_EQ(a.sleepA, 0);
  EXPECT_EQ(a.bet_nums_RX, (IntList{3, 3, 8}));
}

TEST_F(StakeFixture, SleepsAfterMissesOverItsWindowOrWithoutAnyWinYet) {
  IntList wide;
  for (int i = 0; i < 18; ++i) wide.push_back(i);
  // In WLl the win is third from the end, just outside the window of two, so both predictions that
  // count are misses. The empty history covers an atom that has not won yet.
  for (const std::string& history : {std::string("WLl"), std::string("")}) {
    tAtom_DB& a = atomWithBet(5, wide);  // width 18: the window is 37 / 18 = 2 predictions
    a.WL.clear();
    scoreWidth(a, 18, history);
    e.Bets_OVERALL.bet_money_ar.fill(0);
    e.stakeAtom(5, sp);
    EXPECT_EQ(a.sleepA, 1) << history;
    EXPECT_EQ(totalChips(a.bet_money_ar), 0);
    EXPECT_TRUE(a.bet_nums_ar.empty());
    EXPECT_EQ(a.bet_nums_RX, wide) << "kept for scoring the next spin virtually";
  }
}

TEST_F(StakeFixture, StopLossRefusesTheBetAndRestartsTargets) {
  tAtom_DB& a = atomWithBet(1, {5, 6});
  a.bet_comb = 10;
  a.cAnPlenMax = 25;
  a.credit = -395;
  e.stakeAtom(1, sp);
  EXPECT_EQ(a.credit, -395);
  // The new targets are set from the unchanged credit: -395 + 500 = 105 and -395 - 400 = -795.
  EXPECT_EQ(a.stop_win, 105);
  EXPECT_EQ(a.stop_loss, -795);
  EXPECT_TRUE(a.bet_nums_ar.empty());
  EXPECT_EQ(totalChips(e.Bets_OVERALL.bet_money_ar), 0);
  EXPECT_NE(a.debug_histA.find("\xE2\x96\xBC "), std::string::npos);
  EXPECT_EQ(a.dynamics_ar.back(), -395);
}

TEST_F(StakeFixture, AnAtomOutsideTheTopListKeepsItsStakeToItself) {
  tAtom_DB& a = atomWithBet(1, {5});
  e.top_3Atoms = {0};
  e.stakeAtom(1, sp);
  EXPECT_EQ(a.credit, -1);
  EXPECT_EQ(totalChips(e.Bets_OVERALL.bet_money_ar), 0);
  EXPECT_NE(e.debuginfo.find(" \xE2\x9D\x8C"), std::string::npos);
}

struct OverallFixture : ::testing::Test {
  Engine e;
  Engine::Spin sp = spinOver({1, 2, 3});
  tBets_OVERALL& o = e.Bets_OVERALL;
  // Writes the listed numbers only. Chips left by an earlier round stay unless the test clears or
  // overwrites them.
  void chips(std::initializer_list<std::pair<int, int>> list) {
    for (auto [n, c] : list) o.bet_money_ar[static_cast<std::size_t>(n)] = c;
  }
};

TEST_F(OverallFixture, AlwaysBetNumbersAreCappedByHowManyThereAre) {
  for (auto [always, cap] : {std::pair{IntList{1, 2}, 50}, {IntList{1, 2, 3}, 25}, {IntList{1, 2, 3, 4, 5, 6, 7}, 10}}) {
    o.bet_money_ar.fill(0);
    e.ar_BetsAlways = always;
    // 60 chips exceed all three caps, so the result is the cap itself.
    chips({{1, 60}});
    // -1 means that no single atom is running alone. With a lone atom the stakes would pass
    // through and no cap would show.
    e.cur_atom = -1;
    e.combineOverall(sp);
    EXPECT_EQ(o.bet_money_ar[1], cap);
    o.credit = 0;
  }
}

TEST_F(OverallFixture, OtherNumbersNeedARecentWinOfThatWidth) {
  chips({{4, 3}, {9, 2}});
  e.combineOverall(sp);
  EXPECT_TRUE(o.bet_nums_ar.empty());
  EXPECT_EQ(o.bet_nums_RX, (IntList{4, 9}));

  chips({{4, 3}, {9, 2}});
  o.WL.append(Mark::VirtualWin, 2);
  o.bet_combO = 9;
  o.cAnPlenMaxO = 25;
  e.combineOverall(sp);
  EXPECT_EQ(o.bet_money_ar[4], 7);  // 9 / 2 + 3
  // The division drops the half, so both numbers gain 4 chips and the total charged is 7 + 6 = 13.
  EXPECT_EQ(o.bet_money_ar[9], 6);  // 9 / 2 + 2
  EXPECT_EQ(o.credit, -13);
}

TEST_F(OverallFixture, AggressiveSwitchKeepsTheThreeLargestByExchangeSort) {
  e.cur_atom = 0;  // a single atom's stakes pass through unchanged
  e.flag_Angry = 1;
  chips({{1, 9}, {2, 7}, {3, 7}, {4, 5}});
  e.combineOverall(sp);
  EXPECT_EQ(o.bet_nums_ar, (IntList{1, 2, 3}));

  o.bet_money_ar.fill(0);
  chips({{1, 5}, {2, 7}, {3, 7}, {4, 7}, {5, 9}});
  e.combineOverall(sp);
  // Number 2 ties with 3 and 4 but drops out: it is swapped to the front early, then thrown to the
  // last place when the 9 chips of number 5 take over. The kept numbers are listed in ascending
  // order.
  EXPECT_EQ(o.bet_nums_ar, (IntList{3, 4, 5}));
  EXPECT_EQ(o.bet_money_ar[2], 0);
  EXPECT_EQ(o.bet_nums_RX, (IntList{1, 2, 3, 4, 5}));
}

TEST_F(OverallFixture, GlobalWinIsReachedAtItsLevel) {
  o.credit = 900;
  o.stop_global_win = 900;
  // Far out of reach, so that only the global level can act.
  o.stop_win = 5000;
  e.cur_atom = 0;
  chips({{7, 4}});
  e.combineOverall(sp);
  EXPECT_EQ(e.ch_kill, "\xE2\x9D\xA4\xEF\xB8\x8F");
  EXPECT_EQ(o.stop_global_win, 1900);
  EXPECT_EQ(o.credit, 896) << "a single atom keeps its bet";

  e.cur_atom = -1;
  o.credit = 1900;
  chips({{7, 4}});
  // As an always-bet number 7 needs no recent win, so the empty bet below is due to the global
  // level.
  e.ar_BetsAlways = {7};
  e.combineOverall(sp);
  EXPECT_EQ(e.ch_kill, "\xE2\x9D\xA4 ");
  EXPECT_TRUE(o.bet_nums_ar.empty());
  EXPECT_EQ(o.credit, 1900);
}

TEST_F(OverallFixture, SkullMarksBelowMinus950AndAtTheGlobalLoss) {
  o.stop_global_loss = -5000;
  o.stop_loss = -5000;
  for (auto [credit, mark] : {std::pair{-950, " "}, {-951, "\xE2\x98\xA0 "}}) {
    o.credit = credit;
    e.combineOverall(sp);
    EXPECT_EQ(e.ch_kill, mark) << credit;
  }
  o.credit = -100;
  // -100 is still above this level and only the 4 chips carry it past, to -104. The new level,
  // -1100, lies 1000 below the credit before the bet.
  o.stop_global_loss = -102;
  e.cur_atom = 3;
  chips({{7, 4}});
  e.combineOverall(sp);
  EXPECT_EQ(e.ch_kill, "\xE2\x98\xA0 ");
  EXPECT_EQ(o.stop_global_loss, -1100) << "a single atom's bet stays; the level moves";
  EXPECT_EQ(o.credit, -104);
}

TEST_F(OverallFixture, OverallStopLossFollowsTheStopWinSwitch) {
  for (auto [flag, expected] : {std::pair{2, -300}, {4, -900}, {10, -1000}}) {
    e.flag_StopWin = flag;
    e.cur_atom = 0;
    o.credit = 100;
    o.stop_loss = 90;
    o.stop_global_loss = -5000;
    // 100 - 20 = 80 falls below the stop loss of 90, so the bet is refused even for a single atom,
    // unlike at the global levels.
    chips({{7, 20}});
    e.combineOverall(sp);
    // Switch 2 puts the new level 400 below the credit and switch 4 puts it 1000 below; switch 10
    // ends on the floor of -1000.
    EXPECT_EQ(o.stop_loss, expected) << flag;
    EXPECT_EQ(o.stop_win, 300);
    EXPECT_TRUE(o.bet_nums_ar.empty());
    EXPECT_EQ(o.credit, 100);
  }
  e.flag_StopWin = 2;
  o.credit = -900;
  o.stop_loss = -800;
  chips({{7, 20}});
  e.combineOverall(sp);
  // -900 - 400 would be -1300.
  EXPECT_EQ(o.stop_loss, -1000) << "never below -1000";
}

TEST(ExchangeSort, SwapsOnlyWhenStrictlySmaller) {
  std::vector<std::pair<int, int>> pairs{{1, 5}, {2, 7}, {3, 7}, {4, 7}, {5, 9}};
  exchangeSortDescending(pairs);
  EXPECT_EQ(pairs[0].first, 5);
  EXPECT_EQ(pairs[1].first, 3);
  EXPECT_EQ(pairs[2].first, 4);
}

TEST(ExchangeSort, LeadingPassesLeaveTheLeadingPlacesAsTheFullSort) {
  std::mt19937 rng(31);
  // Weights of 0 to 3 on up to ten pairs force ties, whose order depends on the exact swaps.
  // Comparing whole pairs therefore checks the numbers too, not just the weights.
  for (int round = 0; round < 200; ++round) {
    std::vector<std::pair<int, int>> pairs(rng() % 11);
    for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i] = {static_cast<int>(i), static_cast<int>(rng() % 4)};  // many ties
    std::vector<std::pair<int, int>> full = pairs;
    exchangeSortDescending(full);
    const std::size_t leading = rng() % 5;
    exchangeSortLeading(pairs, leading);
    // The list may be empty or shorter than the leading count, hence both bounds.
    for (std::size_t i = 0; i < leading && i < pairs.size(); ++i) EXPECT_EQ(pairs[i], full[i]) << "round " << round;
  }
}

}  // namespace
}  // namespace korvex
