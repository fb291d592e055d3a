/*
 * Checks small pure helpers against hand-worked cases, and faster forms against plainer ones.
 * Distances, shifts, list moves, stakes and counts are compared with literal results. Two tests
 * lean on earlier ones: the strips are judged by sum_win_change, and floorDivByWidth by
 * floorDivInt, so a failure in those fixed cases should be settled before reading the later
 * failures. The tests share no state, and the random one has a fixed seed, so its marks repeat on
 * every run.
 */
#include "engine/helpers.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/outcome_strips.h"

namespace korvex {
namespace {

// The distance runs from n1 to n2: positive when n2 lies further along the track, negative when it
// lies before n1.
struct DistCase {
  int n1, n2, expected;
};

TEST(DistWheel, SignedPocketsOnTheWheelAndFoldedDifferencesOnTheTable) {
  for (const auto& c :
       std::vector<DistCase>{{0, 32, 1}, {32, 0, -1}, {6, 34, -1}, {0, 6, 10}, {17, 25, -1}}) {
    EXPECT_EQ(dist_wheel(c.n1, c.n2, wheelTrack()), c.expected) << c.n1 << "->" << c.n2;
  }
  // The 37 entries wrap round, so a difference beyond 18 either way is folded by 37: 0 to 19 gives
  // 19 - 37 = -18, and 32 to 0 gives -32 + 37 = 5.
  for (const auto& c : std::vector<DistCase>{{0, 36, -1}, {0, 18, 18}, {0, 19, -18}, {32, 0, 5}}) {
    EXPECT_EQ(dist_wheel(c.n1, c.n2, numsTrack()), c.expected) << c.n1 << "->" << c.n2;
  }
  // A number missing from the track stands at position 0 (the pocket of 6).
  EXPECT_EQ(dist_wheel(99, 27, wheelTrack()), 1);
  // 99 falls back to the place of 6 itself, so a result of 0 does not prove that the two numbers
  // are equal.
  EXPECT_EQ(dist_wheel(6, 99, wheelTrack()), 0);
}

// A column has 12 entries, so distances fold by 12: 22 is seven places after 1, and 7 - 12 = -5.
// Unlike dist_wheel, a number outside the track gives -200, which no real distance within a column
// can equal.
TEST(DistAr, ColumnDistancesAndMissingNumbers) {
  const Track& col1 = columnTrack(1);
  EXPECT_EQ(dist_ar(1, 4, col1), 1);
  EXPECT_EQ(dist_ar(34, 1, col1), 1);
  EXPECT_EQ(dist_ar(1, 22, col1), -5);
  EXPECT_EQ(dist_ar(22, 1, col1), 5);
  EXPECT_EQ(dist_ar(1, 2, col1), -200);
  EXPECT_EQ(dist_ar(2, 1, col1), -200);
}

TEST(WheelFind, CircularIndexingForAnyShift) {
  struct Case {
    int n, shift, expected;
  };
  // Shifts beyond a full turn reduce modulo 37, negative ones too: -40 acts as -3, three pockets
  // back from 6, which is 25. The unknown 99 starts at position 0, so a shift of 1 gives 27.
  for (const auto& c : std::vector<Case>{{0, 1, 32},
                                         {0, -1, 26},
                                         {34, 1, 6},
                                         {6, -40, 25},
                                         {6, 37, 6},
                                         {6, -37, 6},
                                         {6, 74, 6},
                                         {6, 1000, wheelTrack().at(1000 % 37)},
                                         {99, 1, 27}}) {
    EXPECT_EQ(wheel_find(c.n, wheelTrack(), c.shift), c.expected) << c.n << " shift " << c.shift;
  }
  EXPECT_EQ(wheel_find(34, columnTrack(1), 1), 1);  // wraps bottom to top within a column
}

TEST(InFifoLimit, MovesOrPushesToTheFrontWithinTheLimit) {
  EXPECT_EQ(inFIFO_limit(7, IntList{1, 2, 3, 4, 5}, 5), (IntList{7, 1, 2, 3, 4}));
  EXPECT_EQ(inFIFO_limit(3, IntList{1, 2, 3, 4, 5}, 5), (IntList{3, 1, 2, 4, 5}));
  // The limit also cuts a list that was already too long: moving 3 to the front gives 3, 1, 2, 4,
  // 5, of which three stay.
  EXPECT_EQ(inFIFO_limit(3, IntList{1, 2, 3, 4, 5}, 3), (IntList{3, 1, 2}));
  EXPECT_EQ(inFIFO_limit(0, IntList{}, 5), (IntList{0}));
  const IntList source{4, 9};
  EXPECT_EQ(inFIFO_limit(1, source, 5), (IntList{1, 4, 9}));
  EXPECT_EQ(source, (IntList{4, 9}));
}

TEST(DozensAndColumns, AgreeWithTheTables) {
  for (int n = 0; n <= 36; ++n) {
    // Stays 0 when no table holds n, which is also what the helpers must return for numbers off
    // the table.
    int doz = 0;
    int col = 0;
    for (int i = 0; i < 3; ++i) {
      for (int x : dozens[static_cast<std::size_t>(i)]) doz = x == n ? i + 1 : doz;
      for (int x : columns[static_cast<std::size_t>(i)]) col = x == n ? i + 1 : col;
    }
    EXPECT_EQ(num_in_doz(n), doz) << n;
    EXPECT_EQ(num_in_col(n), col) << n;
  }
  EXPECT_EQ(num_in_doz(37), 0);
  EXPECT_EQ(num_in_col(-1), 0);
}

TEST(Bet5, RoundsToTheChipGridAndCaps) {
  struct Case {
    long long sum;
    int cap, expected;
  };
  // Small sums pass unchanged (7), larger ones round down (14 to 10, 23 to 20), and a negative sum
  // stakes nothing. The cap itself may be the result, as 31 under a cap of 25 gives 25. The last
  // sum exceeds a 32-bit int, hence the long long field.
  for (const auto& c : std::vector<Case>{{7, 25, 7},
                                         {10, 25, 10},
                                         {11, 25, 10},
                                         {14, 25, 10},
                                         {23, 25, 20},
                                         {31, 25, 25},
                                         {57, 50, 50},
                                         {12, 5, 5},
                                         {-3, 25, 0},
                                         {40'000'000'000LL, 100, 100}}) {
    EXPECT_EQ(bet5(c.sum, c.cap), c.expected) << c.sum << " cap " << c.cap;
  }
}

TEST(SizeBetsField, CountsDistinctValues) {
  EXPECT_EQ(sizeBetsField(IntList{}), 0);
  EXPECT_EQ(sizeBetsField(IntList{3, 26, 26, 0, 0, 32, 32, 15, 15, 19}), 6);
  // Values outside 0 to 36 count like the others.
  EXPECT_EQ(sizeBetsField(IntList{-5, 100, -5, 7}), 3);
}

TEST(SumWinChange, CountsWinsAmongScoredMarks) {
  // The three-byte marks must not use up the window: if they did, the last three marks would hold
  // no W and the result would be 0.
  EXPECT_EQ(sum_win_change("LLWL\xE2\x9E\xA9\xE2\x9E\xA9l", 3), 1);
  EXPECT_EQ(sum_win_change("W", 5), 1);
  // The only win is sixth from the end, just outside the window of five.
  EXPECT_EQ(sum_win_change("WLLLLL", 5), 0);
  EXPECT_EQ(sum_win_change("", 5), 0);
  EXPECT_EQ(sum_win_change("wW", 0), 0);
  EXPECT_EQ(sum_win_change("\xE2\x9E\xA9\xE2\x9E\xA9", 3), 0);
}

// The sparse strips must answer every window query and print exactly like the plain text.
TEST(OutcomeStrips, MatchTheTextTheyStandFor) {
  std::mt19937 rng(7);
  const Mark marks[] = {Mark::Win, Mark::Loss, Mark::VirtualWin, Mark::VirtualLoss, Mark::None};
  OutcomeStrips strips;
  std::vector<std::string> text(OutcomeStrips::kCount);
  // Later rounds reuse the same object, so anything clear() left behind would show as a difference
  // from the emptied texts.
  for (int round = 0; round < 3; ++round) {
    strips.clear();
    for (auto& t : text) t.clear();
    std::vector<std::pair<std::string, int>> lastMarks;  // each mark with its width
    for (int i = 0; i < 300; ++i) {
      const Mark m = marks[rng() % 5];
      // Widths run from 0 to 5. A mark of width 0 appears in strip 0 alone, and strip 37 never
      // receives a scored mark, which covers the empty case.
      const int width = m == Mark::None ? 0 : static_cast<int>(rng() % 6);
      strips.append(m, width);
      lastMarks.emplace_back(m == Mark::None ? kNoPredictionMark : std::string(1, static_cast<char>(m)),
                             width);
      const std::string mark = m == Mark::None ? kNoPredictionMark : std::string(1, static_cast<char>(m));
      text[0] += mark;
      // Strip 0 takes every mark; strip k takes only those of width k and a no-prediction mark
      // otherwise, so all strips keep the same length.
      for (int k = 1; k < OutcomeStrips::kCount; ++k)
        text[static_cast<std::size_t>(k)] += k == width ? mark : kNoPredictionMark;
    }
    for (int k : {0, 1, 3, 5, 37}) {
      EXPECT_EQ(strips.text(k), text[static_cast<std::size_t>(k)]);
      // The windows include non-positive ones and ones longer than the 300 marks.
      for (int ls : {-1, 0, 1, 5, 13, 80, 299, 301, 500}) {
        EXPECT_EQ(strips.winsInLast(k, ls), sum_win_change(text[static_cast<std::size_t>(k)], ls))
            << k << " " << ls;
      }
    }
    EXPECT_EQ(strips.length(), 300);
    for (int k : {0, 2}) {
      std::string last20;
      // Built mark by mark, because a no-prediction mark takes several bytes and cutting the last
      // 20 bytes of the text could split one.
      for (std::size_t i = lastMarks.size() - 20; i < lastMarks.size(); ++i) {
        last20 += lastMarks[i].second == k || k == 0 ? lastMarks[i].first : kNoPredictionMark;
      }
      EXPECT_EQ(strips.tail(k, 20), last20);
    }
  }
}

TEST(FloorDiv, RoundsDownForEitherSignAndTheIntFormAgrees) {
  struct Case {
    int a, b, q;
  };
  // C++ division truncates towards zero, so -7 / 2 would give -3 where -4 is wanted; exact
  // quotients such as -8 / 2 must not be lowered further.
  for (const Case& c : {Case{7, 2, 3}, Case{-7, 2, -4}, Case{-8, 2, -4}, Case{0, 5, 0}, Case{-1, 37, -1},
                        Case{36, 37, 0}, Case{-2147483647, 3, -715827883}}) {
    EXPECT_EQ(floorDiv(c.a, c.b), c.q) << c.a << " / " << c.b;
    EXPECT_EQ(floorDivInt(c.a, c.b), c.q) << c.a << " / " << c.b;
  }
}

// The multiply-and-shift division by a bet's width agrees with dividing, over every width and the
// dividends where a reciprocal's rounding would show first: near multiples of the width, the
// largest int, and negatives.
TEST(FloorDiv, ByWidthAgreesWithDividing) {
  for (int d = 1; d <= 37; ++d) {
    for (long long m : {0LL, 1LL, 2LL, 1000LL, 58040099LL, 2147483647LL / d - 1, 2147483647LL / d}) {
      // For each multiple these offsets reach the dividend just below it, the multiple itself, the
      // one after, and the last before the next multiple, where the quotient is about to step.
      for (long long off : {-1LL, 0LL, 1LL, static_cast<long long>(d) - 1}) {
        // Computed in long long so that a product past the int range can be skipped below instead
        // of overflowing: 58040099 * 37 is already too large.
        const long long a = m * d + off;
        if (a < -2147483647LL || a > 2147483647LL) continue;
        const int x = static_cast<int>(a);
        ASSERT_EQ(floorDivByWidth(x, d), floorDivInt(x, d)) << x << " / " << d;
      }
    }
    ASSERT_EQ(floorDivByWidth(2147483647, d), 2147483647 / d) << d;
    ASSERT_EQ(floorDivByWidth(-2147483647, d), floorDivInt(-2147483647, d)) << d;
  }
}

}  // namespace
}  // namespace korvex
