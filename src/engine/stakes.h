// Stake arithmetic shared by the calculation: the credit ladder and the exchange sort used to
// rank atoms and amounts. The stake rule and the overall bet are Engine members (stakes.cpp).
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace korvex {

// Maximum chips per number for credit c, given the present value p; only ever climbs.
int creditLadder(int c, int p);

// Sorts (key, value) pairs by value, largest first, with the program's exchange sort: for each i,
// for each later j, swap when the value at i is less than the value at j. Not stable.
void exchangeSortDescending(std::vector<std::pair<int, int>>& pairs);
// Only the first `leading` passes of that sort: the first `leading` pairs end up as the full sort
// leaves them (later passes never touch earlier positions); the rest are left partly sorted.
void exchangeSortLeading(std::span<std::pair<int, int>> pairs, std::size_t leading);

}  // namespace korvex
