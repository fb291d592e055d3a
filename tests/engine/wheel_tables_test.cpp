// The table lookups against the Track-based helpers they stand in for, over every table number,
// numbers off the table and shifts beyond one turn.
#include "engine/wheel_tables.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/helpers.h"

namespace korvex {
namespace {

// Every table number and a few values no track holds.
std::vector<int> probeNumbers() {
  std::vector<int> out;
  for (int n = 0; n < kNumbers; ++n) out.push_back(n);
  for (int n : {-100, -1, 37, 38, 99}) out.push_back(n);
  return out;
}

TEST(WheelTables, JumpsMatchDistWheelOnBothTracks) {
  for (int from : probeNumbers()) {
    for (int to : probeNumbers()) {
      EXPECT_EQ(fast::wheelJump(from, to), dist_wheel(from, to, wheelTrack())) << from << "->" << to;
      EXPECT_EQ(fast::tableJump(from, to), dist_wheel(from, to, numsTrack())) << from << "->" << to;
    }
  }
}

TEST(WheelTables, StepsMatchWheelFindForShiftsPastOneTurn) {
  for (int n : probeNumbers()) {
    for (int k = -80; k <= 80; ++k) {
      EXPECT_EQ(fast::wheelStep(n, k), wheel_find(n, wheelTrack(), k)) << n << " shift " << k;
      EXPECT_EQ(fast::tableStep(n, k), wheel_find(n, numsTrack(), k)) << n << " shift " << k;
    }
  }
}

TEST(WheelTables, ColumnShiftsAndStepsMatchTheColumnTracks) {
  for (int x : probeNumbers()) {
    for (int y : probeNumbers()) {
      const int col = num_in_col(x);
      const bool paired = col > 0 && col == num_in_col(y);
      const int want = paired ? dist_ar(x, y, columnTrack(col)) : fast::detail::kNoColumnShift;
      EXPECT_EQ(fast::columnShift(x, y), want) << x << "->" << y;
    }
  }
  for (int n = 1; n <= 36; ++n) {
    for (int k = -30; k <= 30; ++k) {
      EXPECT_EQ(fast::columnStep(n, k), wheel_find(n, columnTrack(num_in_col(n)), k)) << n << " shift " << k;
    }
  }
  EXPECT_THROW(fast::columnStep(0, 1), std::logic_error);
  EXPECT_THROW(fast::columnStep(40, 1), std::logic_error);
}

}  // namespace
}  // namespace korvex
