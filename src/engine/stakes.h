// Stake arithmetic shared by the calculation: the credit ladder and the exchange sort used to
// rank atoms and amounts. The stake rule and the overall bet are Engine members (stakes.cpp).
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace korvex {

// Maximum chips per number for credit c, given the present value p; only ever climbs.
inline int creditLadder(int c, int p) {
  if (c < 350 && p < 10) return 5;
  if (c < 875 && p < 25) return 10;
  if (c < 1750 && p < 50) return 25;
  if (c < 3500 && p < 100) return 50;
  return 100;
}

// Sorts (key, value) pairs by value, largest first, with the program's exchange sort: for each i,
// for each later j, swap when the value at i is less than the value at j. Not stable.
void exchangeSortDescending(std::vector<std::pair<int, int>>& pairs);
// Only the first `leading` passes of that sort: the first `leading` pairs end up as the full sort
// leaves them (later passes never touch earlier positions); the rest are left partly sorted.
void exchangeSortLeading(std::span<std::pair<int, int>> pairs, std::size_t leading);

}  // namespace korvex
