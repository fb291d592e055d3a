// Fixed configuration and roulette tables of the prediction engine.
// Plain constants only: no state, no I/O, nothing above the standard library.
#pragma once

#include <array>
#include <string_view>
#include <vector>

namespace korvex {

using IntList = std::vector<int>;

inline constexpr int StartBR = 1000;     // bankroll unit: an atom's coin is its credit / StartBR
inline constexpr int cAtoms_all = 20;    // atom slots in Atom_DB and Atoms
inline constexpr int cAtoms_click = 10;  // slots 0..9 hold real strategies
inline constexpr int kNumbers = 37;      // 0..36 on a single-zero table

inline constexpr std::string_view info_debug = "More information: https://korvex.example/atoms";

inline constexpr std::array<int, 18> num_red = {1,  3,  5,  7,  9,  12, 14, 16, 18,
                                                19, 21, 23, 25, 27, 30, 32, 34, 36};

// The single-zero wheel in pocket order, starting at 6; circular.
inline constexpr std::array<int, 37> plane_track = {6,  27, 13, 36, 11, 30, 8,  23, 10, 5,  24, 16, 33,
                                                    1,  20, 14, 31, 9,  22, 18, 29, 7,  28, 12, 35, 3,
                                                    26, 0,  32, 15, 19, 4,  21, 2,  25, 17, 34};

inline constexpr std::array<int, 37> plane_nums = [] {
  std::array<int, 37> a{};
  for (int i = 0; i < 37; ++i) a[i] = i;
  return a;
}();

inline constexpr std::array<std::array<int, 12>, 3> dozens = {{
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
    {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
    {25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36},
}};

inline constexpr std::array<std::array<int, 12>, 3> columns = {{
    {1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 34},
    {2, 5, 8, 11, 14, 17, 20, 23, 26, 29, 32, 35},
    {3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36},
}};

// Start selection of the ten atoms in play, by slot.
inline constexpr std::array<int, 10> ar_AtomsUserCheck = {1, 1, 1, 1, 0, 1, 0, 0, 0, 1};

}  // namespace korvex
