// Stake arithmetic shared by the calculation: the credit ladder and the exchange sort used to
// rank atoms and amounts. The stake rule and the overall bet are Engine members (stakes.cpp).
#pragma once

#include <utility>
#include <vector>

namespace korvex {

// Maximum chips per number for credit c, given the present value p; only ever climbs.
int creditLadder(int c, int p);

// Sorts (key, value) pairs by value, largest first, with the program's exchange sort: for each i,
// for each later j, swap when the value at i is less than the value at j. Not stable.
void exchangeSortDescending(std::vector<std::pair<int, int>>& pairs);

}  // namespace korvex
