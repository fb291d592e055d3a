// Chip decomposition, the single-cycle shuffle, the click order and the choice of placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "clicker/chips.h"

namespace korvex::clicker {
namespace {

// Follows bets from amounts per number to an order of clicks. Money_forOCR gives a profile's
// chips, decompose splits amounts into them, ShuffleArray mixes the entries and clickOrder groups
// them by chip; ClickQueues keeps the results of these steps. planPlacement and choosePlacement
// then pick between repeating, topping up and placing in full. Random draws come from a generator
// passed in, so a seed fixes them. This helper starts from zeros, so a number not listed carries
// no bet.
Amounts amounts(std::initializer_list<std::pair<int, int>> bets) {
  Amounts a{};
  for (const auto& [n, v] : bets) a[static_cast<std::size_t>(n)] = v;
  return a;
}

// The chips are listed in ascending order. An unknown profile gives an empty list, from which
// decompose makes no bets, as the cases for profiles 0 and 6 show.
TEST(MoneyForOcr, ChipSetsOfTheFiveProfilesAndNoneOtherwise) {
  EXPECT_EQ(Money_forOCR(1), (IntList{1, 5, 10, 50, 100}));
  EXPECT_EQ(Money_forOCR(2), (IntList{1, 5, 10, 50, 250, 1000}));
  EXPECT_EQ(Money_forOCR(3), (IntList{2, 5, 10, 50, 250, 1000}));
  EXPECT_EQ(Money_forOCR(4), (IntList{1, 3, 5, 25, 100, 500}));
  EXPECT_EQ(Money_forOCR(5), (IntList{2, 3, 5, 25, 100, 500}));
  for (int other : {0, -1, 6, 100}) EXPECT_TRUE(Money_forOCR(other).empty()) << other;
}

// Each wanted entry holds the number, how many chips go on it and the chip's value as text.
struct DecompositionCase {
  int reg;
  int amount;
  BetList want;  // on number 9
};

// The largest chip that fits is taken as often as it fits, then the next. In profile 3, 1311 gives
// 1000, 250, 50 and 10, and the last 1 is dropped because the smallest chip is 2. In profile 5, 4
// takes the 3 first and drops 1; it does not become two chips of 2.
TEST(Decomposition, LargestChipFirstAndRemaindersBelowTheSmallestChipDropped) {
  const DecompositionCase cases[] = {
      {1, 120, {{9, 1, "100"}, {9, 2, "10"}}},
      {1, 7, {{9, 1, "5"}, {9, 2, "1"}}},
      {1, 166, {{9, 1, "100"}, {9, 1, "50"}, {9, 1, "10"}, {9, 1, "5"}, {9, 1, "1"}}},
      {2, 2100, {{9, 2, "1000"}, {9, 2, "50"}}},
      {2, 4, {{9, 4, "1"}}},
      {3, 1, {}},
      {3, 3, {{9, 1, "2"}}},
      {3, 7, {{9, 1, "5"}, {9, 1, "2"}}},
      {3, 1311, {{9, 1, "1000"}, {9, 1, "250"}, {9, 1, "50"}, {9, 1, "10"}}},
      {4, 4, {{9, 1, "3"}, {9, 1, "1"}}},
      {4, 634, {{9, 1, "500"}, {9, 1, "100"}, {9, 1, "25"}, {9, 1, "5"}, {9, 1, "3"}, {9, 1, "1"}}},
      {5, 1, {}},
      {5, 7, {{9, 1, "5"}, {9, 1, "2"}}},
      {5, 4, {{9, 1, "3"}}},
      {5, 530, {{9, 1, "500"}, {9, 1, "25"}, {9, 1, "5"}}},
      {0, 50, {}},
      {6, 50, {}},
  };
  for (const DecompositionCase& c : cases) {
    EXPECT_EQ(decompose(amounts({{9, c.amount}}), Money_forOCR(c.reg)), c.want)
        << "profile " << c.reg << ", amount " << c.amount;
  }
  EXPECT_TRUE(decompose(amounts({{9, 0}, {10, -5}}), Money_forOCR(1)).empty()) << "zero and negative ignored";
}

TEST(Decomposition, WorkedExampleOfProfile1AndItsClickOrder) {
  std::mt19937 rng(3);
  ClickQueues q;
  // 7 splits into one 5 and two 1s, 12 into one 10 and two 1s, and 1 into a single 1, which makes
  // five entries.
  q.Init_TekPlane(amounts({{0, 7}, {17, 12}, {32, 1}}), 1, rng);
  EXPECT_EQ(q._arTek_PLANE,
            (BetList{{0, 1, "5"}, {0, 2, "1"}, {17, 1, "10"}, {17, 2, "1"}, {32, 1, "1"}}));
  ASSERT_EQ(q._arTek_PLANE_mix.size(), 5u);
  EXPECT_EQ(q._arTek_PLANE_mix[0], (TBet{17, 1, "10"}));
  EXPECT_EQ(q._arTek_PLANE_mix[1], (TBet{0, 1, "5"}));
  // The 10 and the 5 are alone in their groups, so their places are certain. The three entries of
  // chip 1 come in shuffled order and are compared only after sorting by number.
  BetList ones(q._arTek_PLANE_mix.begin() + 2, q._arTek_PLANE_mix.end());
  for (const TBet& b : ones) EXPECT_EQ(b.cointype, "1");
  std::sort(ones.begin(), ones.end(), [](const TBet& a, const TBet& b) { return a.wNUM < b.wNUM; });
  EXPECT_EQ(ones, (BetList{{0, 2, "1"}, {17, 2, "1"}, {32, 1, "1"}}));
  EXPECT_EQ(q._sum_bet, 0);
  EXPECT_EQ(q._cointype, 1);
}

TEST(Decomposition, DopPlaneFillsOnlyTheIncreasesAndRebuildsTheClickOrder) {
  std::mt19937 rng(3);
  ClickQueues q;
  q.Init_TekPlane(amounts({{17, 5}, {4, 2}}), 1, rng);
  // Copied before the second call, so that any change Init_DopPlane made to the advice's list
  // would show.
  const BetList tek = q._arTek_PLANE;
  q.Init_DopPlane(amounts({{4, 2}, {17, 2}}), 1, rng);
  EXPECT_EQ(q._arTek_PLANE, tek) << "the advice's decomposition is left alone";
  EXPECT_EQ(q._arOnlyBig, (BetList{{4, 2, "1"}, {17, 2, "1"}}));
  // The exact order can be expected despite the shuffle: a single cycle of two has just one form,
  // and both entries use the same chip, so grouping does not move them.
  EXPECT_EQ(q._arTek_PLANE_mix, (BetList{{17, 2, "1"}, {4, 2, "1"}})) << "two entries always swap";
}

// In a single cycle no element keeps its place. Lengths start at 2 because a shorter list has
// nothing to move.
TEST(Shuffle, IsASingleCycleForEverySizeAndSeed) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    for (int len = 2; len <= 12; ++len) {
      IntList a(static_cast<std::size_t>(len));
      // With each value equal to its index, the shuffled list can be read as links from one
      // position to the next.
      for (int i = 0; i < len; ++i) a[static_cast<std::size_t>(i)] = i;
      const IntList s = ShuffleArray(a, rng);
      IntList sorted = s;
      std::sort(sorted.begin(), sorted.end());
      ASSERT_EQ(sorted, a) << "a permutation";
      // Follow the cycle through 0: it must visit every element before it closes.
      int steps = 0, at = 0;
      // A shuffle that split into smaller cycles would return to 0 too early: {1, 0, 3, 2} closes
      // after 2 steps instead of 4. The bound on steps ends the loop even if 0 is never reached
      // again.
      do {
        at = s[static_cast<std::size_t>(at)];
        ++steps;
      } while (at != 0 && steps <= len);
      EXPECT_EQ(steps, len) << "seed " << seed << ", length " << len;
    }
  }
}

TEST(Shuffle, SmallListsAndTheInjectedGenerator) {
  std::mt19937 rng(1);
  EXPECT_EQ(ShuffleArray({}, rng), IntList{});
  EXPECT_EQ(ShuffleArray({4}, rng), IntList{4});
  // Two elements always swap, whatever the seed.
  EXPECT_EQ(ShuffleArray({4, 9}, rng), (IntList{9, 4}));
  // Same seed, same permutation: the draws come from the generator handed in, nothing else.
  std::mt19937 a(42), b(42);
  const IntList list{0, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(ShuffleArray(list, a), ShuffleArray(list, b));
  // Every position of a three-element shuffle is reached from some seed (both 3-cycles occur).
  std::map<IntList, int> seen;
  // Of the six orders of three elements, only {1, 2, 0} and {2, 0, 1} are single cycles. Finding
  // exactly two different results therefore also rules out the other four.
  for (unsigned seed = 0; seed < 50; ++seed) {
    std::mt19937 r(seed);
    ++seen[ShuffleArray({0, 1, 2}, r)];
  }
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen.count({1, 2, 0}) && seen.count({2, 0, 1}));
}

TEST(ClickOrder, OneEntryAndGroupsLargestFirstFollowingTheShuffledIndices) {
  const BetList entries{{3, 1, "5"}, {3, 2, "1"}, {8, 1, "50"}, {9, 4, "1"}};
  EXPECT_EQ(clickOrder({{3, 1, "5"}}, Money_forOCR(1), {0}), (BetList{{3, 1, "5"}}));
  // The indices 3, 0, 1, 2 visit number 9, then 3 with the 5, then 3 with the 1s, then 8. Grouping
  // puts the 50 and the 5 first, and within chip 1 the visiting order stays, so 9 comes before 3.
  // The next call visits index 1 before 3 and turns that pair round.
  EXPECT_EQ(clickOrder(entries, Money_forOCR(1), {3, 0, 1, 2}),
            (BetList{{8, 1, "50"}, {3, 1, "5"}, {9, 4, "1"}, {3, 2, "1"}}));
  EXPECT_EQ(clickOrder(entries, Money_forOCR(1), {1, 2, 3, 0}),
            (BetList{{8, 1, "50"}, {3, 1, "5"}, {3, 2, "1"}, {9, 4, "1"}}));
}

// One field serves as both the last full placement and the last spin's bets, so cases where the
// two differ are not expressed here.
struct PlanCase {
  const char* name;
  Amounts before;  // last placed in full (and played last spin)
  Amounts now;
  PlacementKind want;
};

// A top-up can only add chips, so a single lower amount forces a full placement: 17 falls from 3
// to 2 although 4 rises to 6.
TEST(PlacementChoice, RepeatTopUpOrFull) {
  const IntList chips = Money_forOCR(1);
  const PlanCase cases[] = {
      {"same advice", amounts({{17, 3}, {32, 1}}), amounts({{17, 3}, {32, 1}}), PlacementKind::RepeatOnly},
      {"only grew", amounts({{17, 3}}), amounts({{17, 5}, {4, 2}}), PlacementKind::TopUp},
      {"one amount lower", amounts({{17, 3}}), amounts({{17, 2}, {4, 6}}), PlacementKind::Full},
      {"nothing before", amounts({}), amounts({{17, 3}}), PlacementKind::Full},
  };
  for (const PlanCase& c : cases) {
    std::mt19937 rng(5);
    const BetList old = decompose(c.before, chips);
    const BetList tek = decompose(c.now, chips);
    const PlacementPlan plan = planPlacement(tek, old, c.now, c.before);
    BetList onlyBig;
    // Increases are decomposed only when the plan asks for a top-up; otherwise the choice is made
    // with an empty list.
    if (wantsTopUp(plan)) onlyBig = decompose(plan.increases, chips);
    EXPECT_EQ(choosePlacement(plan, onlyBig), c.want) << c.name;
  }
  // The increases of the top-up example, and none recorded past the first decrease.
  const PlacementPlan grew = planPlacement(decompose(amounts({{17, 5}, {4, 2}}), chips),
                                           decompose(amounts({{17, 3}}), chips), amounts({{17, 5}, {4, 2}}),
                                           amounts({{17, 3}}));
  // 17 rises from 3 to 5 and 4 from 0 to 2. The count is of numbers that grew, not of chips, and
  // the increases hold the differences rather than the new amounts.
  EXPECT_EQ(grew.increasedCount, 2);
  EXPECT_EQ(grew.increases, amounts({{4, 2}, {17, 2}}));
  // In a profile whose smallest chip is 2, an increase of 1 decomposes to nothing: placed in full.
  const IntList chips3 = Money_forOCR(3);
  const PlacementPlan tiny = planPlacement(decompose(amounts({{17, 5}}), chips3), decompose(amounts({{17, 4}}), chips3),
                                           amounts({{17, 5}}), amounts({{17, 4}}));
  // The plan alone still asks for a top-up here, since 17 grew from 4 to 5; only the empty
  // decomposition passed to choosePlacement turns it into a full placement.
  ASSERT_TRUE(wantsTopUp(tiny));
  EXPECT_EQ(choosePlacement(tiny, decompose(tiny.increases, chips3)), PlacementKind::Full);
}

}  // namespace
}  // namespace korvex::clicker
