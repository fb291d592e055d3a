// The wheel and table lookups the strategies make for every replayed spin, as constant tables:
// the jump between two numbers and the number a shift away, on the wheel, along the table and
// inside a column. Each function gives what its Track-based helper in helpers.h gives, and hands
// the numbers to that helper when they fall outside its table.
#pragma once

#include <array>
#include <cstdint>

#include "helpers.h"
#include "tables.h"

namespace korvex::fast {

constexpr bool onTable(int n) {
  return static_cast<unsigned>(n) < static_cast<unsigned>(kNumbers);
}

namespace detail {
// Index of each number in plane_track.
inline constexpr std::array<std::int8_t, kNumbers> kWheelPos = [] {
  std::array<std::int8_t, kNumbers> pos{};
  for (int i = 0; i < kNumbers; ++i) {
    pos[static_cast<std::size_t>(plane_track[static_cast<std::size_t>(i)])] = static_cast<std::int8_t>(i);
  }
  return pos;
}();

// plane_track three times over: the number k pockets on from wheel position p is at p + k + 37,
// for any k in -37..37.
inline constexpr std::array<std::int8_t, 3 * kNumbers> kWheelRun = [] {
  std::array<std::int8_t, 3 * kNumbers> run{};
  for (int i = 0; i < 3 * kNumbers; ++i) {
    run[static_cast<std::size_t>(i)] =
        static_cast<std::int8_t>(plane_track[static_cast<std::size_t>(i % kNumbers)]);
  }
  return run;
}();

// The table numbers in order three times over, like kWheelRun for the table track.
inline constexpr std::array<std::int8_t, 3 * kNumbers> kTableRun = [] {
  std::array<std::int8_t, 3 * kNumbers> run{};
  for (int i = 0; i < 3 * kNumbers; ++i)
    run[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(i % kNumbers);
  return run;
}();

// Wheel jump from one number to another, the shorter way round (-18..18).
inline constexpr std::array<std::array<std::int8_t, kNumbers>, kNumbers> kWheelJump = [] {
  std::array<std::array<std::int8_t, kNumbers>, kNumbers> jump{};
  for (int from = 0; from < kNumbers; ++from) {
    for (int to = 0; to < kNumbers; ++to) {
      int s = kWheelPos[static_cast<std::size_t>(to)] - kWheelPos[static_cast<std::size_t>(from)];
      if (s > 18) s -= kNumbers;
      if (s < -18) s += kNumbers;
      jump[static_cast<std::size_t>(from)][static_cast<std::size_t>(to)] = static_cast<std::int8_t>(s);
    }
  }
  return jump;
}();

inline constexpr std::int8_t kNoColumnShift = 127;
// Row shift from x to y inside their column, the shorter way round (-6..6), or kNoColumnShift
// when x and y are not in one column (0 is in none).
inline constexpr std::array<std::array<std::int8_t, kNumbers>, kNumbers> kColumnShift = [] {
  std::array<std::array<std::int8_t, kNumbers>, kNumbers> shift{};
  for (int x = 0; x < kNumbers; ++x) {
    for (int y = 0; y < kNumbers; ++y) {
      int r = kNoColumnShift;
      if (num_in_col(x) > 0 && num_in_col(x) == num_in_col(y)) {
        r = (y - 1) / 3 - (x - 1) / 3;
        if (r > 6 || r < -6) r += (r <= 0) ? 12 : -12;
      }
      shift[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = static_cast<std::int8_t>(r);
    }
  }
  return shift;
}();
}  // namespace detail

// dist_wheel(from, to, wheelTrack())
inline int wheelJump(int from, int to) {
  if (onTable(from) && onTable(to)) {
    return detail::kWheelJump[static_cast<std::size_t>(from)][static_cast<std::size_t>(to)];
  }
  return dist_wheel(from, to, wheelTrack());
}

// wheel_find(n, wheelTrack(), k)
inline int wheelStep(int n, int k) {
  if (onTable(n) && k >= -kNumbers && k <= kNumbers) {
    return detail::kWheelRun[static_cast<std::size_t>(detail::kWheelPos[static_cast<std::size_t>(n)] + k +
                                                      kNumbers)];
  }
  return wheel_find(n, wheelTrack(), k);
}

// dist_wheel(from, to, numsTrack())
inline int tableJump(int from, int to) {
  if (onTable(from) && onTable(to)) {
    int s = to - from;
    if (s > 18) s -= kNumbers;
    if (s < -18) s += kNumbers;
    return s;
  }
  return dist_wheel(from, to, numsTrack());
}

// wheel_find(n, numsTrack(), k)
inline int tableStep(int n, int k) {
  if (onTable(n) && k >= -kNumbers && k <= kNumbers) {
    int x = n + k;
    if (x < 0) {
      x += kNumbers;
    } else if (x >= kNumbers) {
      x -= kNumbers;
    }
    return x;
  }
  return wheel_find(n, numsTrack(), k);
}

// The shift dist_ar(x, y, columnTrack(c)) when x and y are in one column c, else kNoColumnShift.
inline int columnShift(int x, int y) {
  if (onTable(x) && onTable(y))
    return detail::kColumnShift[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
  return detail::kNoColumnShift;
}

// wheel_find(n, columnTrack(num_in_col(n)), k); n must be in 1..36 or columnTrack throws.
inline int columnStep(int n, int k) {
  if (n >= 1 && n <= 36 && k >= -12 && k <= 12) {
    int row = (n - 1) / 3 + k;
    if (row < 0) {
      row += 12;
    } else if (row >= 12) {
      row -= 12;
    }
    return row * 3 + (n - 1) % 3 + 1;
  }
  return wheel_find(n, columnTrack(num_in_col(n)), k);
}

}  // namespace korvex::fast
