// The ten strategies on small histories, run directly on one replayed spin.
#include <gtest/gtest.h>

#include <random>

#include "engine/helpers.h"
#include "fixtures.h"

namespace korvex {
namespace {

using testing::StrategyProbe;

// Runs the betting strategies one at a time through a StrategyProbe, on histories given oldest
// spin first, and checks the proposed numbers, the debug text and the state left in the probe's
// engine. That engine lives on between runs of the same probe, so a test can carry state from spin
// to spin or plant it by hand before a run. Expected wheel sectors come from this helper, which
// lists 2 * half + 1 numbers around x in wheel order. Random tests at the end of a strategy's
// group compare it with a replay or with a plain recount.
IntList sectorOf(int x, int half) {
  IntList out;
  for (int i = -half; i <= half; ++i) out.push_back(wheel_find(x, wheelTrack(), i));
  return out;
}

TEST(FourByFour, FollowsTheWorkedExampleSpinBySpin) {
  struct Step {
    std::vector<IntList> groups, weights;
    IntList bet;
  };
  const IntList spins{17, 5, 17, 34, 2, 34, 25, 17};
  // A joining spin enters with weight 1, and a spin that falls to a group adds 1 to the weights
  // already there. Number 17 thus goes 2, 3, 3, 4, 5, 6; the lone 2 changes nothing. The spin that
  // came moves to the front of its group.
  const std::vector<Step> expected = {
      {{}, {}, {}},                                 // 5 (2nd)
      {{{17}}, {{2}}, {17}},                        // 17
      {{{34, 17}}, {{1, 3}}, {34, 17}},             // 34
      {{{34, 17}}, {{1, 3}}, {34, 17}},             // 2
      {{{34, 17}}, {{2, 4}}, {34, 17}},             // 34
      {{{25, 34, 17}}, {{1, 3, 5}}, {25, 34, 17}},  // 25
      {{{17, 25, 34}}, {{6, 2, 4}}, {17, 25, 34}},  // 17
  };
  // One probe serves all steps because each run builds on the groups and weights the previous one
  // left in the engine.
  StrategyProbe probe;
  for (std::size_t k = 2; k <= spins.size(); ++k) {
    probe.run(runFourByFour, 0, IntList(spins.begin(), spins.begin() + static_cast<long>(k)));
    const auto& atom = probe.engine.Atom_DB[0];
    const Step& want = expected[k - 2];
    EXPECT_EQ(atom.ar4x4, want.groups) << "after spin " << k;
    EXPECT_EQ(atom.ar4x4bet, want.weights) << "after spin " << k;
    EXPECT_EQ(probe.prognoz, want.bet) << "after spin " << k;
  }
  EXPECT_EQ(probe.debug(), " 4x4: 17 25 34 (3) ");
}

TEST(FourByFour, ASpinInTwoGroupsStrengthensBothAndMovesThemToTheFront) {
  StrategyProbe probe;
  auto& atom = probe.engine.Atom_DB[0];
  atom.ar4x4 = {{1, 2}, {5, 6}, {3, 5}};
  atom.ar4x4bet = {{1, 1}, {4, 7}, {3, 9}};
  probe.run(runFourByFour, 0, {30, 5});
  EXPECT_EQ(atom.ar4x4, (std::vector<IntList>{{5, 6}, {5, 3}, {1, 2}}));
  EXPECT_EQ(atom.ar4x4bet, (std::vector<IntList>{{5, 8}, {10, 4}, {1, 1}}));
  // 5 now heads two groups but is bet once, at its first place.
  EXPECT_EQ(probe.prognoz, (IntList{5, 6, 3, 1, 2}));
}

TEST(FourByFour, FoundingAFifthGroupDropsTheFourthAndSpreadsItsWeight) {
  StrategyProbe probe;
  auto& atom = probe.engine.Atom_DB[0];
  atom.ar4x4 = {{10}, {20}, {30}, {1}};
  atom.ar4x4bet = {{1}, {2}, {3}, {4}};
  // The repeated 17 founds a group with weight 2, and {1} drops out with its weight 4. For weight
  // 1 the share 1 * 4 / 8 is 0 and is raised to 1; for weight 3 it is 12 / 8 = 1.
  probe.run(runFourByFour, 0, {17, 4, 17});
  EXPECT_EQ(atom.ar4x4, (std::vector<IntList>{{17}, {10}, {20}, {30}}));
  // k = 2 + 1 + 2 + 3 = 8; each weight gains max(1, w * 4 / 8).
  EXPECT_EQ(atom.ar4x4bet, (std::vector<IntList>{{3}, {2}, {3}, {4}}));
}

TEST(FourByFour, ALoneSpinLeavesTheGroupsAndNoGroupsMeansNoBet) {
  StrategyProbe probe;
  probe.run(runFourByFour, 0, {3, 17});
  EXPECT_TRUE(probe.prognoz.empty());
  auto& atom = probe.engine.Atom_DB[0];
  // 17 neither repeats nor joins this group, so the weights stay as they are, yet the standing
  // group is still bet.
  atom.ar4x4 = {{10, 23}};
  atom.ar4x4bet = {{2, 1}};
  probe.run(runFourByFour, 0, {3, 17});
  EXPECT_EQ(atom.ar4x4, (std::vector<IntList>{{10, 23}}));
  EXPECT_EQ(atom.ar4x4bet, (std::vector<IntList>{{2, 1}}));
  EXPECT_EQ(probe.prognoz, (IntList{10, 23}));
}

TEST(SHot, BetsAroundNeighboursOnTheWheelListingOverlapsTwice) {
  StrategyProbe probe;
  probe.run(runSHot, 3, {7, 10, 32, 0});
  // 0 and 32 are next to each other on the wheel. Their five-number sectors, 3 to 15 and 26 to 19,
  // share four numbers, which are listed twice; a number listed twice can draw a double stake.
  EXPECT_EQ(probe.prognoz, (IntList{3, 26, 26, 0, 0, 32, 32, 15, 15, 19}));
  EXPECT_EQ(probe.engine.sosedi_red, (IntList{0, 32}));
  EXPECT_EQ(probe.debug(), " SHot: (-1) Trc: 0/32 (5) SHot: (-17) (-15)");
  // Without the single flag the proposal is made but no debug text is written.
  probe.run(runSHot, 3, {7, 10, 32, 0}, /*single=*/false);
  EXPECT_EQ(probe.debug(), "");
}

TEST(Math2, BetsAroundTheFourthNewestSpinAndNeedsFourSpins) {
  // The centres are 5, 36 and 9. Four spins are the shortest history that has a fourth newest one;
  // the three-spin case below yields neither bet nor text.
  for (const IntList& spins : {IntList{5, 19, 0, 33}, IntList{36, 36, 1, 2, 13}, IntList{9, 0, 0, 0}}) {
    StrategyProbe probe;
    probe.run(runMath2, 6, spins);
    EXPECT_EQ(probe.prognoz, sectorOf(spins[spins.size() - 4], 2));
    EXPECT_NE(probe.debug().find(" Math2 "), std::string::npos);
  }
  StrategyProbe probe;
  probe.run(runMath2, 6, {4, 8, 15});
  EXPECT_TRUE(probe.prognoz.empty());
  EXPECT_EQ(probe.debug(), "");
}

TEST(Signatur, AppliesTheSmallestRepeatedJumpOnce) {
  StrategyProbe probe;
  probe.run(runSignatur, 8, {0, 21, 6});
  EXPECT_EQ(probe.engine.Atom_DB[8].AX, 3);
  // AX is 3, and three pockets on from the newest spin, 6, lies 36, the centre of the five
  // numbers.
  EXPECT_EQ(probe.prognoz, (IntList{27, 13, 36, 11, 30}));
  EXPECT_EQ(probe.engine.sosedi_red, (IntList{36}));
  EXPECT_EQ(probe.debug(), " Signatur ");

  // The jumps here have nothing in common, so AX goes back to -100 and the 3 from the run before
  // does not linger.
  probe.run(runSignatur, 8, {5, 0, 17});
  EXPECT_EQ(probe.engine.Atom_DB[8].AX, -100);
  EXPECT_TRUE(probe.prognoz.empty());
}

TEST(Signatur, ACommonJumpOfZeroSuppressesThePrediction) {
  StrategyProbe probe;
  probe.run(runSignatur, 8, {17, 17, 17});  // every jump 0 is common
  // The two jumps do agree, so it is the zero itself, not a lack of repetition, that leads to no
  // bet.
  EXPECT_EQ(probe.engine.Atom_DB[8].AX, -100);
  EXPECT_TRUE(probe.prognoz.empty());
}

TEST(Mirror, FindsPalindromesAndMirroredJumps) {
  StrategyProbe probe;
  probe.run(runMirror, 2, {4, 10, 17, 25, 17});
  // Read from the newest, the spins are 17, 25, 17, 10: the 17 on both sides of 25 makes the next
  // older spin, 10, a bet. 3 lies ten pockets before 17 on the wheel, just as 10 lies ten pockets
  // after it.
  EXPECT_EQ(probe.prognoz, (IntList{10, 3}));
  EXPECT_EQ(probe.engine.sosedi_red, (IntList{10, 3}));
  // Pt lists wheel jumps and Pp plain differences, both as older minus newer and starting at the
  // newest pair. For 17 and 25 that is pocket 7 - 8 = -1 and 25 - 17 = 8.
  EXPECT_EQ(probe.debug(), "Pt:-1.1.10.-14.Pp:8.-8.-7.-6.Coin[ >>3 >>>3] Mirror ");
}

TEST(Mirror, WithFourSpinsSkipsTheJumpPalindromes) {
  StrategyProbe probe;
  probe.run(runMirror, 2, {10, 17, 10, 17});  // D1 = [x, -x, x]: palindrome, but no fourth jump
  EXPECT_EQ(probe.debug().substr(0, 3), "Pt:");
  EXPECT_EQ(probe.prognoz.front(), 10);  // the spin palindrome s0 = s2 bets s3
}

TEST(Comb, PartnersAndRepeatPatterns) {
  StrategyProbe probe;
  probe.run(runComb, 1, {20, 30, 4, 8, 4});
  // Only the 8 between the two 4s is bet, not the 30 in front of them.
  EXPECT_EQ(probe.prognoz, (IntList{8}));
  EXPECT_EQ(probe.debug(), "[8] Comb+ ");

  probe.run(runComb, 1, {7, 22, 14, 22, 5, 9, 33, 5, 12});
  // 14 lies between the 22s, 9 and 33 lie between the 5s, and 22 and 7 stand right before the
  // older 5 and the older 22. That leaves 21 as the partner of the newest spin, 12.
  EXPECT_EQ(probe.prognoz, (IntList{21, 14, 9, 33, 22, 7}));
  EXPECT_EQ(probe.debug(), "[21][14][9][33][22][7] Comb+ ");
}

// Numbers off the table repeat, sit between repeats and are joined once, like table numbers.
TEST(Comb, NumbersOffTheTableRepeatLikeTableNumbers) {
  StrategyProbe probe;
  probe.run(runComb, 1, {7, 50, 9, 50, 12, 4});  // 50 B 50, and 7 before the older 50
  EXPECT_EQ(probe.prognoz, (IntList{21, 9, 7}));
  EXPECT_EQ(probe.debug(), "[21][9][7] Comb+ ");

  probe.run(runComb, 1, {70, 80, 70, 7, 80, 70, 7});
  EXPECT_EQ(probe.prognoz, (IntList{80, 70, 7}));  // the A ... A spins 70 and 80 are listed already
  EXPECT_EQ(probe.debug(), "[80][70][7] Comb+ ");
}

TEST(G17, MovesTheNewestSpinByTheLastRowShift) {
  StrategyProbe probe;
  probe.run(runG17, 5, {5, 11, 20, 14, 8});
  // 14 to 8 is a shift of -6, which takes 8 to 2. The bet is 2 with its column neighbours 35 (2 -
  // 3 wraps by 36) and 5, then 2 with its wheel neighbours 21 and 25.
  EXPECT_EQ(probe.prognoz, (IntList{35, 2, 5, 21, 2, 25}));
  EXPECT_EQ(probe.debug(), "G17(1):2 G17 ");

  probe.run(runG17, 5, {7, 1, 22, 16, 4});
  // 16 to 4 is -12, and 4 - 12 = -8 wraps by 36 to 28. Its column neighbours are 25 and 31, its
  // wheel neighbours 7 and 12; 25 is listed once more at the end.
  EXPECT_EQ(probe.prognoz, (IntList{25, 28, 31, 7, 28, 12, 25}));
  EXPECT_EQ(probe.debug(), "G17(1):25 G17 ");
}

TEST(G17, ProposesNothingWithoutASameColumnPairOrOnZero) {
  StrategyProbe probe;
  // 1 and 4 share a column but are not consecutive in the first history. The other two do have
  // such a pair, but the newest spin is zero.
  for (const IntList& spins : {IntList{1, 2, 3, 4}, IntList{1, 4, 0}, IntList{4, 1, 0}}) {
    // Text left from before must not show up in the result.
    probe.engine.debuginfo = "earlier text ";
    probe.run(runG17, 5, spins);
    EXPECT_TRUE(probe.prognoz.empty());
    EXPECT_EQ(probe.debug(), " G17 ");
  }
}

TEST(Net, BetsSleepersSharingAColumnOrDozenUnlessTooMany) {
  StrategyProbe probe;
  IntList spins;
  for (int i = 0; i < 24; ++i) spins.push_back(i);  // sleepers 24..36; newest 23, then 22
  probe.run(runNet, 4, spins);
  // 23 and 22 cover the second dozen and the first two columns. That admits 24 by its dozen and 25
  // to 35 by column, leaving out the third-column sleepers 27, 30, 33 and 36.
  EXPECT_EQ(probe.prognoz, (IntList{24, 25, 26, 28, 29, 31, 32, 34, 35}));
  // Three spins leave 34 sleepers, so the limit on their number applies and the proposal is
  // dropped.
  probe.run(runNet, 4, {1, 2, 3});
  EXPECT_TRUE(probe.prognoz.empty());
  EXPECT_EQ(probe.debug(), " Net ");
  // A value off the table shares no line: only the lines of 22, the other newest spin, count.
  for (int off : {-5, 37, 1000}) {
    IntList history(spins);
    history.back() = off;
    probe.run(runNet, 4, history);
    EXPECT_EQ(probe.prognoz, (IntList{23, 24, 25, 28, 31, 34})) << off;  // 23 sleeps now
  }
}

// Builds a history whose wheel jumps have the given buckets (jump + 18), ending on `last`.
IntList historyWithJumpBuckets(const IntList& buckets, int last) {
  int total = 0;
  for (int k : buckets) total += k - 18;
  // Starting from `last` moved back by the sum of all jumps makes the chain end on `last`. The sum
  // may exceed a full turn: the first DCold history below adds up to -92. The result holds one
  // spin more than there are buckets.
  IntList spins{wheel_find(last, wheelTrack(), -total)};
  for (int k : buckets) spins.push_back(wheel_find(spins.back(), wheelTrack(), k - 18));
  return spins;
}

TEST(DCold, BetsWhereTheColdestSharedJumpsLead) {
  // The padding below repeats bucket 12, which is already in the list, so it ages the other
  // buckets without visiting a new one.
  IntList buckets{29, 31, 34, 2, 7, 12, 17, 22, 24};
  while (buckets.size() < 27) buckets.push_back(12);
  const IntList spins = historyWithJumpBuckets(buckets, 8);
  ASSERT_EQ(spins.size(), 28u);
  ASSERT_EQ(spins.back(), 8);
  StrategyProbe probe;
  probe.run(runDCold, 9, spins);
  // The coldest jumps are 9 and 10. Two more on either side make 7 to 12, which lead from 8 to the
  // pockets of 1 through 22.
  EXPECT_EQ(probe.prognoz, (IntList{1, 20, 14, 31, 9, 22}));
  EXPECT_EQ(probe.debug(), "PMAX:26 (2) 9.10.8 >>1.20.14.31.9.22. DCold ");
}

// The replay keeps the jump ages up to date spin by spin; they must match a fresh count.
TEST(DCold, ReplayedAgesMatchAFreshCount) {
  std::mt19937 rng(5);
  int compared = 0;
  for (int round = 0; round < 60; ++round) {
    IntList spins;
    const int length = 11 + static_cast<int>(rng() % 70);
    for (int i = 0; i < length; ++i) spins.push_back(static_cast<int>(rng() % 37));
    StrategyProbe probe;
    probe.run(runDCold, 9, spins);
    Engine e;
    testing::replay(e, spins, testing::selectionOf({9}));
    if (e.debuginfo.find("PMAX:") != 0) continue;  // a new maximum on the last spin: DCold did not run
    // Only the start is compared, because the replay appends its own text after the strategy's.
    EXPECT_EQ(e.debuginfo.substr(0, probe.debug().size()), probe.debug()) << "round " << round;
    ++compared;
  }
  // Skipped rounds must not hollow out the test: more than half of the 60 have to be compared.
  EXPECT_GT(compared, 30);
}

TEST(DCold, DropsAnIsolatedColdBucket) {
  IntList buckets{1, 6, 11, 16, 21, 26, 30};
  while (buckets.size() < 25) buckets.push_back(11);
  const IntList spins = historyWithJumpBuckets(buckets, 5);
  StrategyProbe probe;
  probe.run(runDCold, 9, spins);
  IntList expected;
  // Jumps 15 and 16 stand together and widen by two on either side to 13 through 18. The text
  // still counts three cold buckets, but the isolated one adds nothing to the bet.
  for (int y = 13; y <= 18; ++y) expected.push_back(wheel_find(5, wheelTrack(), y));
  EXPECT_EQ(probe.prognoz, expected);
  EXPECT_EQ(probe.debug().substr(0, 24), "PMAX:25 (3) 15.16.-19.5 ");
}

TEST(DCold, ProposesNothingWhileTheColdestSharedAgeIsTwentyOrLess) {
  // Eleven jumps are too few for an age above 20. The PMAX text is written all the same.
  IntList buckets(11, 12);
  StrategyProbe probe;
  probe.run(runDCold, 9, historyWithJumpBuckets(buckets, 5));
  EXPECT_TRUE(probe.prognoz.empty());
  EXPECT_EQ(probe.debug().substr(0, 5), "PMAX:");
}

TEST(PreClos, BetsTheHottestSectorOnlyWhileItsCentreIsCold) {
  // These seven spins are 0 and its three neighbours on either side, so the sector of 0 is
  // complete. The seventeen 10s fill the history to 24 spins and keep 0 out of the last ten.
  IntList spins{0, 32, 26, 15, 3, 19, 35};
  spins.insert(spins.end(), 17, 10);
  StrategyProbe probe;
  probe.run(runPreClos, 7, spins);
  EXPECT_EQ(probe.prognoz, (IntList{35, 3, 26, 0, 32, 15, 19}));
  EXPECT_EQ(probe.debug(), " PreClos ");

  // Removing one 10 keeps the history at 24 spins, so the sector of 0 stays the hottest and only
  // the age of its centre changes.
  spins.erase(spins.begin() + 7);
  spins.push_back(0);  // the centre came again
  probe.run(runPreClos, 7, spins);
  EXPECT_TRUE(probe.prognoz.empty());
}

// Counting every window spin's sector one by one gives the same proposal as the bit-plane count.
TEST(PreClos, MatchesAStraightCountOverRandomWindows) {
  std::mt19937 rng(808);
  int proposals = 0;
  for (int round = 0; round < 300; ++round) {
    IntList spins;
    const int length = 1 + static_cast<int>(rng() % 30);
    const int alphabet = 1 + static_cast<int>(rng() % 37);  // small alphabets give many ties
    for (int i = 0; i < length; ++i)
      spins.push_back(static_cast<int>(rng() % static_cast<unsigned>(alphabet)));
    StrategyProbe probe;
    probe.run(runPreClos, 7, spins);

    const IntList window(spins.end() - std::min<long>(24, length), spins.end());  // oldest first
    int best = -1;
    int centre = -1;
    for (int x : window) {
      int hits = 0;
      // A sector number counts once, however often it came, so a sector scores at most 7.
      for (int y : sectorOf(x, 3)) hits += in_array(y, window) ? 1 : 0;
      // The strict comparison lets the oldest spin win a tie; the strategy must settle ties the
      // same way.
      if (hits > best) {
        best = hits;
        centre = x;
      }
    }
    const IntList last10(spins.end() - std::min<long>(10, length), spins.end());
    const IntList expected = in_array(centre, last10) ? IntList{} : sectorOf(centre, 3);
    EXPECT_EQ(probe.prognoz, expected) << "round " << round;
    proposals += expected.empty() ? 0 : 1;
  }
  // Guards against a run in which nearly all rounds merely compare two empty proposals.
  EXPECT_GT(proposals, 50);
}

}  // namespace
}  // namespace korvex
