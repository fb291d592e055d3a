// Wheel and table helpers: distances and shifts along a circular track, dozens and columns,
// chip rounding, bet width and win counting. Pure functions; they never change their arguments.
#pragma once

#include <array>
#include <bit>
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
  int position(int n) const {  // last index of n, or -1 when absent
    return (n >= 0 && n < kNumbers) ? pos_[static_cast<std::size_t>(n)] : foreignPosition(n);
  }
  const IntList& numbers() const { return nums_; }

 private:
  int foreignPosition(int n) const;

  IntList nums_;
  std::array<int, kNumbers> pos_{};
  bool hasForeign_ = false;  // holds values outside 0..36, looked up by scanning
};

// The tracks the engine uses, built before main (they depend only on constant tables).
namespace detail {
inline const Track kWheelTrack(plane_track);
inline const Track kNumsTrack(plane_nums);
inline const std::array<Track, 3> kColumnTracks = {Track(columns[0]), Track(columns[1]), Track(columns[2])};
[[noreturn]] void noSuchColumn(int c);
}  // namespace detail

inline const Track& wheelTrack() {
  return detail::kWheelTrack;
}  // plane_track
inline const Track& numsTrack() {
  return detail::kNumsTrack;
}  // plane_nums
inline const Track& columnTrack(int c) {  // columns[c - 1], c in 1..3
  if (c < 1 || c > 3) detail::noSuchColumn(c);
  return detail::kColumnTracks[static_cast<std::size_t>(c - 1)];
}

inline int dist_wheel(int n1, int n2, const Track& wh) {
  const int x = wh.position(n1);
  const int y = wh.position(n2);
  int s = (y < 0 ? 0 : y) - (x < 0 ? 0 : x);
  if (s > 18) s -= wh.size();
  if (s < -18) s += wh.size();
  return s;
}

inline int dist_ar(int n1, int n2, const Track& wh) {
  const int m = wh.size() / 2;
  const int x = wh.position(n1);
  const int y = wh.position(n2);
  if (x == -1 || y == -1) return -200;
  int r = y - x;
  if (r > m || r < -m) r += (r <= 0) ? wh.size() : -wh.size();
  return r;
}

int wheelFindFar(int i, const Track& wh, int sdvig);
inline int wheel_find(int n1, const Track& wh, int sdvig) {
  const int p = wh.position(n1);
  const int i = p < 0 ? 0 : p;
  const int len = wh.size();
  int a = i + sdvig;
  if (a < 0)
    a += len;  // one turn either way covers the shifts the strategies use
  else if (a >= len)
    a -= len;
  if (a >= 0 && a < len) return wh.at(a);
  return wheelFindFar(i, wh, sdvig);
}

inline bool in_array(int a, std::span<const int> ar) {
  for (int x : ar) {
    if (x == a) return true;
  }
  return false;
}

IntList inFIFO_limit(int a, std::span<const int> ar1, int lim);
// Equivalent to scanning the dozens and columns tables: each number 1..36 sits in exactly one.
constexpr int num_in_doz(int n1) {
  return (n1 >= 1 && n1 <= 36) ? (n1 - 1) / 12 + 1 : 0;
}
constexpr int num_in_col(int n1) {
  return (n1 >= 1 && n1 <= 36) ? (n1 - 1) % 3 + 1 : 0;
}
inline int bet5(std::int64_t sum, int AnPlen) {
  std::int64_t c = sum;
  if (sum > 10) c = sum / 5 * 5;
  if (sum < 0) c = 0;
  return static_cast<int>(c < AnPlen ? c : AnPlen);
}
int sizeBetsField(std::span<const int> arTmp);

// The table numbers of a list as a bit set, and its width as sizeBetsField counts it.
struct NumberSet {
  std::uint64_t bits = 0;
  int width = 0;
  bool has(int n) const { return n >= 0 && n < kNumbers && ((bits >> n) & 1U) != 0; }
};
NumberSet numberSetOf(std::span<const int> list);

// Zeroes the entries of `numbers` (a bit set of table numbers) in a 37-entry array.
template <typename Array>
void clearChips(Array& chips, std::uint64_t numbers) {
  for (; numbers != 0; numbers &= numbers - 1) chips[static_cast<std::size_t>(std::countr_zero(numbers))] = 0;
}
// Wins ("W" or "w") among the last ls scored marks of an outcome text; "➩" marks do not count.
int sum_win_change(std::string_view s1, int ls);

// Bits set in x. Portable x86-64 builds lack the POPCNT instruction, and the library call that
// std::popcount falls back to costs more than this.
constexpr int bitCount(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

// Floor division (rounds towards minus infinity), for "rounded down".
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// The same for ints and a positive divisor, where a 32-bit division does (it costs less).
constexpr int floorDivInt(int a, int b) {
  int q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}

// floorDivInt for a divisor of 1..37 (a bet's width), by a multiplication instead of a division:
// for 0 <= a < 2^26, a * ceil(2^38 / d) >> 38 is exactly a / d (the reciprocal's excess over
// 2^38 / d, times a, stays below 1) and the product fits 64 bits. Other dividends divide.
namespace detail {
inline constexpr std::array<std::uint64_t, 38> kWidthReciprocals = [] {
  std::array<std::uint64_t, 38> r{};
  for (std::uint64_t d = 1; d < r.size(); ++d) r[d] = ((std::uint64_t{1} << 38) + d - 1) / d;
  return r;
}();
}  // namespace detail
constexpr int floorDivByWidth(int a, int d) {
  if (a < 0 || a >= (1 << 26) || d < 1 || d > 37) return floorDivInt(a, d);
  return static_cast<int>(
      (static_cast<std::uint64_t>(a) * detail::kWidthReciprocals[static_cast<std::size_t>(d)]) >> 38);
}

}  // namespace korvex
