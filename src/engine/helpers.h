// Wheel and table helpers: distances and shifts along a circular track, dozens and columns,
// chip rounding, bet width and win counting. Pure functions; they never change their arguments.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tables.h"

namespace korvex {

// An ordered list of numbers treated as a circle, with a position index so lookups are O(1).
// The position of a number is the index of its last occurrence.
class Track {
 public:
  Track(std::span<const int> numbers);  // NOLINT(google-explicit-constructor): any list is a track
  Track(const IntList& numbers) : Track(std::span<const int>(numbers)) {}  // NOLINT
  template <std::size_t N>
  Track(const std::array<int, N>& numbers) : Track(std::span<const int>(numbers)) {}  // NOLINT

  int size() const { return static_cast<int>(nums_.size()); }
  int at(int i) const { return nums_[static_cast<std::size_t>(i)]; }
  int position(int n) const;  // last index of n, or -1 when absent
  const IntList& numbers() const { return nums_; }

 private:
  IntList nums_;
  std::array<int, kNumbers> pos_{};
  bool hasForeign_ = false;  // holds values outside 0..36, looked up by scanning
};

// The tracks the engine uses; built once.
const Track& wheelTrack();      // plane_track
const Track& numsTrack();       // plane_nums
const Track& columnTrack(int c);  // columns[c - 1], c in 1..3

int dist_wheel(int n1, int n2, const Track& wh);
int dist_ar(int n1, int n2, const Track& wh);
int wheel_find(int n1, const Track& wh, int sdvig);
bool in_array(int a, std::span<const int> ar);
IntList inFIFO_limit(int a, std::span<const int> ar1, int lim);
int num_in_doz(int n1);
int num_in_col(int n1);
int bet5(std::int64_t sum, int AnPlen);
int sizeBetsField(std::span<const int> arTmp);
// Wins ("W" or "w") among the last ls scored marks of an outcome text; "➩" marks do not count.
int sum_win_change(std::string_view s1, int ls);

// Floor division (rounds towards minus infinity), for "rounded down".
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace korvex
