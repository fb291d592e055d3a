// The layout of the clicker's end-to-end target: a small casino-like table in a 500 × 300 window,
// shared by the target program (which draws it) and the test (which calibrates on it and sorts the
// clicks the target recorded into its cells and buttons). Window coordinates in pixels.
#pragma once

#include <array>
#include <string>

namespace korvex::e2e::target {

struct Rect {
  int left, top, right, bottom;  // right and bottom exclusive
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  int centreX() const { return (left + right) / 2; }
  int centreY() const { return (top + bottom) / 2; }
};

constexpr const char* kTitle = "korvex-e2e-target";
constexpr int kWidth = 500;
constexpr int kHeight = 300;

// The number grid: 12 columns of three cells (3 on top, 1 at the bottom), zero on its left.
constexpr int kGridLeft = 60;
constexpr int kGridTop = 20;
constexpr int kColumnWidth = 35;
constexpr int kRowHeight = 40;
constexpr int kGridRight = kGridLeft + 12 * kColumnWidth;  // 480
constexpr int kGridBottom = kGridTop + 3 * kRowHeight;     // 140
constexpr Rect kZero{20, kGridTop, kGridLeft, kGridBottom};

// The cell of number n (0 to 36).
constexpr Rect cell(int n) {
  if (n == 0) return kZero;
  const int column = (n - 1) / 3;
  const int row = 2 - (n - 1) % 3;  // 0 on top
  return {kGridLeft + column * kColumnWidth, kGridTop + row * kRowHeight, kGridLeft + (column + 1) * kColumnWidth,
          kGridTop + (row + 1) * kRowHeight};
}

// The chip buttons (six, the most a profile has), left to right, then "repeat" and "clear".
constexpr int kChipCount = 6;
constexpr Rect chip(int k) { return {20 + 62 * k, 180, 72 + 62 * k, 225}; }
constexpr Rect kRepeat{20, 245, 120, 285};
constexpr Rect kClear{140, 245, 240, 285};
// The display of the newest result: its number in white seven-segment digits on its pocket's colour.
constexpr Rect kResult{300, 236, 380, 290};

// The ten calibration points in the order Korvex asks for them: the top edge of the grid left to
// right at the dozens' boundaries, down the right edge at the row boundaries, the bottom edge right
// to left.
constexpr std::array<std::array<int, 2>, 10> kCorners{{
    {kGridLeft, kGridTop},
    {kGridLeft + 4 * kColumnWidth, kGridTop},
    {kGridLeft + 8 * kColumnWidth, kGridTop},
    {kGridRight, kGridTop},
    {kGridRight, kGridTop + kRowHeight},
    {kGridRight, kGridTop + 2 * kRowHeight},
    {kGridRight, kGridBottom},
    {kGridLeft + 8 * kColumnWidth, kGridBottom},
    {kGridLeft + 4 * kColumnWidth, kGridBottom},
    {kGridLeft, kGridBottom},
}};

}  // namespace korvex::e2e::target
