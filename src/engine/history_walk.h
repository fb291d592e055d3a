// What a replay keeps of the spins taken in so far (the last 24, the numbers among them, DCold's
// jump buckets), so that each spin is set up without going back over the history. Internal.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "tables.h"

namespace korvex {

// DCold's jump buckets (jump + 18): the buckets a jump of bucket k zeroes, itself and two on each
// side wrapping by 36 (not 37), as bit sets.
inline constexpr int kJumpBuckets = 37;
const std::array<std::uint64_t, kJumpBuckets>& jumpBucketsZeroedBy();

struct HistoryWalk {
  static constexpr int kLength = 24;
  std::array<int, kLength> newestFirst{};  // the last 24 spins
  int length = 0;
  std::array<std::uint8_t, kNumbers> counts{};  // how often each number is among them
  std::uint64_t seen = 0;                       // the numbers among them, as a bit set
  std::array<int, kJumpBuckets> lastZeroed;     // see Engine::Spin::jumpLastZeroed
  HistoryWalk() { lastZeroed.fill(-1); }
  // Takes in spin s of `history`; spins 0 .. s - 1 were taken in before.
  void advance(std::span<const int> history, int s);
};

}  // namespace korvex
